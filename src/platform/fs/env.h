// Env is the program's one way to the file system, in the manner of
// leveldb's Env: opening and examining paths, listing directories and
// reading open files. Env::Default() is the operating system's
// (env_linux.cpp, env_win32.cpp); tests hand the file responder or the
// directory walk an Env of their own (usually an EnvWrapper that makes one
// operation fail).
//
// Links: a symbolic link, and on Windows also a junction (any reparse point
// that names another file), is a link. Open and Stat follow links; Lstat and
// the entries of ReadDir never call a link a directory, whatever it points
// to. Paths are UTF-8 text.
//
// Concurrency: Env::Default() and each of its methods may be called from any
// thread, by many at once (request handlers call them concurrently, on
// fibers that may move between threads: platform/http/handler.h); an Env of
// a test must allow that too. An Entry is used by one caller at a time, which
// may close it on another thread than the one that opened it. Every call
// blocks its thread until the system answers; none parks a fiber.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavrelin::fs {

// OsErrorKind sorts failures the way the file responder's clients see them.
enum class OsErrorKind { kNone, kNotExist, kPermission, kOther };

// OsError is a failed file-system operation: its kind and a text that names
// the operation and the path ("open static/x: No such file or directory").
struct OsError {
  OsErrorKind kind = OsErrorKind::kNone;
  std::string text;
  explicit operator bool() const { return kind != OsErrorKind::kNone; }
};

// Entry is one opened file or directory with what its examination found.
struct Entry {
  std::string path;  // as opened
  bool is_dir = false;
  int64_t size = 0;
  bool has_mtime = false;   // false when the system reports no time at all
  int64_t mtime_sec = 0;    // Unix seconds
  int fd = -1;              // C runtime descriptor of a file (-1 for a directory on Windows)
  intptr_t dir_handle = 0;  // platform handle of a directory, if one is kept
  // shared_fd, when set, owns `fd` (a descriptor that an open-file cache
  // keeps and lends to several entries at once); the entry then lets go of
  // it instead of closing it. Reads of such a descriptor never move its
  // position: they go from read_offset.
  std::shared_ptr<const void> shared_fd;
  mutable int64_t read_offset = 0;  // where Read goes on (a lent descriptor only)
  // contents, when set, is the whole of the file, kept in memory by the
  // open-file cache: the bytes that `fd` reads, to be sent from there.
  std::shared_ptr<const std::string> contents;

  Entry() = default;
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  Entry(Entry&& o) noexcept { *this = std::move(o); }
  Entry& operator=(Entry&& o) noexcept;
  ~Entry() { Close(); }
  // Close releases the descriptor and handle; the entry stays examined.
  void Close();
};

// DirEntry is one name in a directory and whether it is a directory (a link
// is not, see above).
struct DirEntry {
  std::string name;
  bool is_dir = false;
};

class Env {
 public:
  virtual ~Env() = default;

  // Default is the operating system's Env; it lives as long as the process.
  static Env* Default();

  // Open opens `path` for reading and examines what it names.
  virtual OsError Open(const std::string& path, Entry* out) = 0;

  // Stat tells through `*is_dir` whether `path` names a directory; false
  // when it cannot be examined.
  virtual bool Stat(const std::string& path, bool* is_dir) = 0;

  // Lstat examines `path` itself, without following a link: `*is_dir` is
  // true only for a directory that is not a link. Fails as "lstat <path>:
  // ...".
  virtual OsError Lstat(const std::string& path, bool* is_dir) = 0;

  // ReadDir lists every entry of an opened directory except "." and "..",
  // in the system's order.
  virtual OsError ReadDir(const Entry& dir, std::vector<DirEntry>* out) = 0;

  // Read reads from the file's current position until `cap` bytes are in
  // `buf` or the file ends; `*n` is the count. Fails as "read <path>: ...",
  // with `*n` what was read before the failure.
  virtual OsError Read(const Entry& file, char* buf, size_t cap, size_t* n) = 0;

  // SeekStart moves the file's position back to its first byte.
  virtual bool SeekStart(const Entry& file) = 0;
};

// EnvWrapper hands every operation to another Env; a test overrides the
// ones it wants to change.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}

  OsError Open(const std::string& path, Entry* out) override { return target_->Open(path, out); }
  bool Stat(const std::string& path, bool* is_dir) override { return target_->Stat(path, is_dir); }
  OsError Lstat(const std::string& path, bool* is_dir) override {
    return target_->Lstat(path, is_dir);
  }
  OsError ReadDir(const Entry& dir, std::vector<DirEntry>* out) override {
    return target_->ReadDir(dir, out);
  }
  OsError Read(const Entry& file, char* buf, size_t cap, size_t* n) override {
    return target_->Read(file, buf, cap, n);
  }
  bool SeekStart(const Entry& file) override { return target_->SeekStart(file); }

 private:
  Env* target_;
};

}  // namespace tavrelin::fs
