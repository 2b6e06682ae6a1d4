// ReadFileAt: a range of an open file read by its descriptor, for callers
// that hold the descriptor of a file the Env opened (read_at_linux.cpp,
// read_at_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrelin::fs {

// ReadFileAt reads `size` bytes of `fd` from `offset` into `buf`; false
// when the file does not hold them or cannot be read.
bool ReadFileAt(int fd, uint64_t offset, char* buf, size_t size);

}  // namespace tavrelin::fs
