// OpenFileCache: descriptors of regular files kept open between requests for
// them, so that a file asked for again costs one examination of its path
// instead of an open, an examination and a close. Each descriptor is kept
// with the identity its file had when it was opened; it is handed out only
// while the path still names a file of the very same identity, so a file
// replaced, rewritten, truncated or changed in its permissions is opened
// afresh.
//
// A small file that has not changed for a while can also have its bytes
// kept beside its descriptor, so that it is sent from memory: many CPUs
// that send the same file from the system's page cache all take and drop
// references to the same pages, which costs more than the copy.
#pragma once

#include <atomic>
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

// kSettleNs is how long a file must have been left alone before its bytes
// may be kept: at least the coarsest step of any file system's timestamps
// (two seconds on FAT). Read after that, any later change of the file gives
// it a change time other than the one recorded (see SettledAt).
constexpr int64_t kSettleNs = 2'000'000'000;

// SettledAt tells whether a file of identity `id` has seen no change for
// kSettleNs at `now_ns` (Unix nanoseconds, the clock of file times). Bytes
// read later are what the file holds for as long as its identity stays the
// same. A file changed in the same timestamp step as it is read could keep
// its identity with other bytes; one changed in the future, by a clock set
// back, is never settled.
bool SettledAt(const FileIdentity& id, int64_t now_ns);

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

  using Contents = std::shared_ptr<const std::string>;

  // `capacity` bounds the descriptors kept, `content_budget` the bytes kept
  // of all files together; `close` closes a descriptor.
  OpenFileCache(size_t capacity, CloseFn close, size_t content_budget = 0)
      : capacity_(capacity), content_budget_(content_budget), close_(close) {}

  // Find returns the descriptor kept for `path` if its file had identity
  // `now` when opened; a descriptor kept for another identity is let go.
  // Null when none fits. `*contents`, when asked for, is then the file's
  // kept bytes, or null.
  std::shared_ptr<const HeldFile> Find(const std::string& path, const FileIdentity& now,
                                       Contents* contents = nullptr);

  // Keep takes `fd`, an open descriptor of the file at `path` that has
  // identity `id`, and returns it held. When the cache is full another
  // path's descriptor is let go first.
  std::shared_ptr<const HeldFile> Keep(const std::string& path, int fd, const FileIdentity& id);

  // KeepContents keeps `bytes`, the whole of the file kept for `path`, read
  // while it had identity `id`, and returns them held. Null, and nothing
  // kept, when the file kept there is another or the budget has no room.
  Contents KeepContents(const std::string& path, const FileIdentity& id, std::string bytes);

  // RoomFor tells whether the budget may have room for `bytes` more, to be
  // asked before the bytes are read.
  bool RoomFor(size_t bytes) const { return content_bytes_.load() + bytes <= content_budget_; }

  size_t size() const;
  size_t content_bytes() const { return content_bytes_.load(); }

 private:
  struct Kept {
    std::shared_ptr<const HeldFile> file;
    Contents contents;
  };
  // Forget drops what is kept at `it` and returns it, to be let go outside
  // the lock.
  Kept Forget(std::unordered_map<std::string, Kept>::iterator it) REQUIRES(mu_);

  const size_t capacity_;
  const size_t content_budget_;
  const CloseFn close_;
  mutable Mutex mu_;
  std::unordered_map<std::string, Kept> held_ GUARDED_BY(mu_);
  // content_bytes_ changes under mu_; RoomFor reads it without.
  std::atomic<size_t> content_bytes_ = 0;
};

}  // namespace tavrelin::fs
