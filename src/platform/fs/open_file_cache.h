// OpenFileCache: descriptors of regular files kept open between requests for
// them, so that a file asked for again costs one examination of its path
// instead of an open, an examination and a close. Each descriptor is kept
// with the identity its file had when it was opened; it is handed out only
// while the path still names a file of the very same identity, so a file
// replaced, rewritten, truncated or changed in its permissions is opened
// afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace tavrelin::fs {

// FileIdentity is what the system says of a file that any change to it or
// to its place changes: the device and file number (another file at the
// path), the size, the times of the last change of content and of the last
// change of any kind (nanoseconds), and the type and permission bits.
struct FileIdentity {
  uint64_t dev = 0;
  uint64_t ino = 0;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  int64_t ctime_ns = 0;
  uint32_t mode = 0;
  bool operator==(const FileIdentity&) const = default;
};

class OpenFileCache {
 public:
  using CloseFn = void (*)(int fd);

  // HeldFile is one kept descriptor; it is closed when the cache and every
  // Entry that borrowed it have let go.
  class HeldFile {
   public:
    HeldFile(int fd, const FileIdentity& id, CloseFn close) : fd_(fd), id_(id), close_(close) {}
    ~HeldFile() { close_(fd_); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    int fd() const { return fd_; }
    const FileIdentity& id() const { return id_; }

   private:
    const int fd_;
    const FileIdentity id_;
    const CloseFn close_;
  };

  // `capacity` bounds the descriptors kept; `close` closes one.
  OpenFileCache(size_t capacity, CloseFn close) : capacity_(capacity), close_(close) {}

  // Find returns the descriptor kept for `path` if its file had identity
  // `now` when opened; a descriptor kept for another identity is let go.
  // Null when none fits.
  std::shared_ptr<const HeldFile> Find(const std::string& path, const FileIdentity& now);

  // Keep takes `fd`, an open descriptor of the file at `path` that has
  // identity `id`, and returns it held. When the cache is full another
  // path's descriptor is let go first.
  std::shared_ptr<const HeldFile> Keep(const std::string& path, int fd, const FileIdentity& id);

  size_t size() const;

 private:
  const size_t capacity_;
  const CloseFn close_;
  mutable Mutex mu_;
  std::unordered_map<std::string, std::shared_ptr<const HeldFile>> held_ GUARDED_BY(mu_);
};

}  // namespace tavrelin::fs
