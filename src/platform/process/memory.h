// How this process's allocator gives memory back to the system, and how
// much memory the machine has (memory_linux.cpp, memory_win32.cpp;
// memory.cpp hands the release to a thread of its own).
#pragma once

#include <cstdint>

namespace tavrelin::process {

// KeepLargeBlocksApart makes the allocator give large blocks (request
// buffers that grew for a long head, a table read once) memory of their
// own, which goes back to the system when they are freed.
void KeepLargeBlocksApart();

// ReleaseFreeMemory hands freed memory that the allocator still holds back
// to the system. It may take milliseconds on a fragmented heap.
void ReleaseFreeMemory();

// ReleaseFreeMemorySoon asks a thread of its own to do it, at most once a
// second: the caller (a loop's thread) does not wait for it. Where the
// allocator hands memory back by itself, it does nothing.
void ReleaseFreeMemorySoon();

// AllocatorKeepsFreeMemory tells whether freed memory stays with the
// allocator until ReleaseFreeMemory (glibc's heap) rather than go back to
// the system by itself (the Windows heap decommits free ranges).
bool AllocatorKeepsFreeMemory();

// PhysicalMemory is the machine's physical memory in bytes, or 0 where the
// system does not tell it.
uint64_t PhysicalMemory();

}  // namespace tavrelin::process
