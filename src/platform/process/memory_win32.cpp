// The allocator on Windows: the heap serves large blocks from memory of
// their own already and decommits free ranges; _heapmin hands free memory
// back. The machine's memory from GlobalMemoryStatusEx.
#include <malloc.h>
#include <windows.h>

#include "platform/process/memory.h"

namespace tavrelin::process {

void KeepLargeBlocksApart() {}

void ReleaseFreeMemory() { _heapmin(); }

bool AllocatorKeepsFreeMemory() { return false; }

uint64_t PhysicalMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

}  // namespace tavrelin::process
