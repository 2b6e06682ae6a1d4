// ReadFileAt on Windows: a seek of the C runtime's descriptor, then reads.
#include <io.h>
#include <stdio.h>

#include "platform/fs/read_at.h"

namespace tavrelin::fs {

bool ReadFileAt(int fd, uint64_t offset, char* buf, size_t size) {
  if (_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return false;
  while (size > 0) {
    unsigned want = static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30));
    int n = _read(fd, buf, want);
    if (n <= 0) return false;
    buf += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace tavrelin::fs
