// The allocator's settings on Linux: glibc's mmap threshold and malloc_trim;
// the machine's memory from sysconf.
#include <malloc.h>
#include <unistd.h>

#include "platform/process/memory.h"

namespace tavrelin::process {

void KeepLargeBlocksApart() {
  // A fixed threshold: glibc would otherwise raise it each time such a block
  // is freed, and later ones would come from (and stay in) the heap.
  mallopt(M_MMAP_THRESHOLD, 256 << 10);
}

void ReleaseFreeMemory() { malloc_trim(0); }

bool AllocatorKeepsFreeMemory() { return true; }

uint64_t PhysicalMemory() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page = sysconf(_SC_PAGESIZE);
  return pages > 0 && page > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page) : 0;
}

}  // namespace tavrelin::process
