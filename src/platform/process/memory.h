// How this process's allocator gives memory back to the system
// (memory_linux.cpp, memory_win32.cpp).
#pragma once

namespace tavrelin::process {

// KeepLargeBlocksApart makes the allocator give large blocks (request
// buffers that grew for a long head, a table read once) memory of their
// own, which goes back to the system when they are freed.
void KeepLargeBlocksApart();

// ReleaseFreeMemory hands freed memory that the allocator still holds back
// to the system.
void ReleaseFreeMemory();

}  // namespace tavrelin::process
