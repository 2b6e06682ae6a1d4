// ReadFileAt on Linux: pread, which leaves the descriptor's own offset alone
// (descriptors are shared between readers of the open-file cache).
#include <errno.h>
#include <unistd.h>

#include "platform/fs/read_at.h"

namespace tavrelin::fs {

bool ReadFileAt(int fd, uint64_t offset, char* buf, size_t size) {
  while (size > 0) {
    ssize_t n = pread(fd, buf, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buf += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace tavrelin::fs
