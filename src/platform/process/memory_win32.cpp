// The allocator on Windows: the heap serves large blocks from memory of
// their own already; _heapmin hands free memory back.
#include <malloc.h>

#include "platform/process/memory.h"

namespace tavrelin::process {

void KeepLargeBlocksApart() {}

void ReleaseFreeMemory() { _heapmin(); }

}  // namespace tavrelin::process
