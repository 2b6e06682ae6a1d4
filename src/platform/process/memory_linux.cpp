// The allocator's settings on Linux: glibc's mmap threshold and malloc_trim.
#include <malloc.h>

#include "platform/process/memory.h"

namespace tavrelin::process {

void KeepLargeBlocksApart() {
  // A fixed threshold: glibc would otherwise raise it each time such a block
  // is freed, and later ones would come from (and stay in) the heap.
  mallopt(M_MMAP_THRESHOLD, 256 << 10);
}

void ReleaseFreeMemory() { malloc_trim(0); }

}  // namespace tavrelin::process
