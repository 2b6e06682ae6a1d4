// The parts of Entry that are alike on every system (see env.h).
#include "platform/fs/env.h"

#include <utility>

namespace tavrelin::fs {

Entry& Entry::operator=(Entry&& o) noexcept {
  if (this != &o) {
    Close();
    path = std::move(o.path);
    is_dir = o.is_dir;
    size = o.size;
    has_mtime = o.has_mtime;
    mtime_sec = o.mtime_sec;
    fd = std::exchange(o.fd, -1);
    dir_handle = std::exchange(o.dir_handle, 0);
    shared_fd = std::move(o.shared_fd);
    read_offset = std::exchange(o.read_offset, 0);
    contents = std::move(o.contents);
  }
  return *this;
}

}  // namespace tavrelin::fs
