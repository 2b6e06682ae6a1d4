// The operating system's Env on Linux (see env.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fs/env.h"
#include "platform/fs/open_file_cache.h"
#include "platform/fs/read_at.h"

namespace tavrelin::fs {
namespace {

OsError FromErrno(int e, const char* op, const std::string& path) {
  OsError err;
  err.text = std::string(op) + " " + path + ": " + std::strerror(e);
  switch (e) {
    case ENOENT:
      err.kind = OsErrorKind::kNotExist;
      break;
    case EACCES:
    case EPERM:
      err.kind = OsErrorKind::kPermission;
      break;
    default:
      err.kind = OsErrorKind::kOther;
  }
  return err;
}

bool HasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// kHeldFiles bounds the descriptors that the open-file cache keeps;
// kKeptBytes the bytes of files that it keeps in memory, each of at most
// kKeptFileMax.
constexpr size_t kHeldFiles = 64;
constexpr size_t kKeptBytes = 1 << 20;
constexpr int64_t kKeptFileMax = 64 << 10;

void CloseFd(int fd) { ::close(fd); }

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity id;
  id.dev = static_cast<uint64_t>(st.st_dev);
  id.ino = static_cast<uint64_t>(st.st_ino);
  id.size = static_cast<int64_t>(st.st_size);
  id.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  id.ctime_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  id.mode = static_cast<uint32_t>(st.st_mode);
  return id;
}

int64_t NowNs() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Fill makes `out` the entry of `fd`, opened at `path`, which `st` examined.
void Fill(Entry* out, const std::string& path, int fd, const struct stat& st) {
  out->Close();
  out->path = path;
  out->fd = fd;
  out->is_dir = S_ISDIR(st.st_mode);
  out->size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
  out->has_mtime = true;
  out->mtime_sec = static_cast<int64_t>(st.st_mtim.tv_sec);
  out->read_offset = 0;
}

class PosixEnv : public Env {
 public:
  OsError Open(const std::string& path, Entry* out) override {
    if (HasNul(path)) return FromErrno(EINVAL, "open", path);
    // A regular file opened before and unchanged since is lent from the
    // cache: one examination of the path instead of open, fstat and close.
    struct stat seen;
    bool regular = ::stat(path.c_str(), &seen) == 0 && S_ISREG(seen.st_mode);
    FileIdentity seen_id = regular ? IdentityOf(seen) : FileIdentity();
    if (regular) {
      OpenFileCache::Contents contents;
      if (auto held = cache_.Find(path, seen_id, &contents)) {
        Fill(out, path, held->fd(), seen);
        if (!contents) contents = KeepContents(path, held->fd(), seen_id);
        out->contents = std::move(contents);
        out->shared_fd = std::move(held);
        return OsError();
      }
    }
    // O_NONBLOCK keeps a named pipe from stalling the caller; it changes
    // nothing for regular files and directories.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return FromErrno(errno, "open", path);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      int e = errno;
      ::close(fd);
      return FromErrno(e, "stat", path);
    }
    Fill(out, path, fd, st);
    // Kept only when the file opened is the one examined just before.
    if (regular && S_ISREG(st.st_mode) && IdentityOf(st) == seen_id) {
      out->shared_fd = cache_.Keep(path, fd, seen_id);
    }
    return OsError();
  }

  bool Stat(const std::string& path, bool* is_dir) override {
    struct stat st;
    if (HasNul(path) || ::stat(path.c_str(), &st) != 0) return false;
    *is_dir = S_ISDIR(st.st_mode);
    return true;
  }

  OsError Lstat(const std::string& path, bool* is_dir) override {
    if (HasNul(path)) return FromErrno(EINVAL, "lstat", path);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return FromErrno(errno, "lstat", path);
    *is_dir = S_ISDIR(st.st_mode);
    return OsError();
  }

  OsError ReadDir(const Entry& dir, std::vector<DirEntry>* out) override {
    int fd = ::dup(dir.fd);
    if (fd < 0) return FromErrno(errno, "readdirent", dir.path);
    DIR* d = ::fdopendir(fd);
    if (d == nullptr) {
      int e = errno;
      ::close(fd);
      return FromErrno(e, "readdirent", dir.path);
    }
    ::rewinddir(d);
    OsError err;
    while (true) {
      errno = 0;
      struct dirent* ent = ::readdir(d);
      if (ent == nullptr) {
        if (errno != 0) err = FromErrno(errno, "readdirent", dir.path);
        break;
      }
      std::string_view name = ent->d_name;
      if (name == "." || name == "..") continue;
      DirEntry e;
      e.name = std::string(name);
      if (ent->d_type == DT_UNKNOWN) {
        struct stat st;
        e.is_dir = ::fstatat(fd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
      } else {
        e.is_dir = ent->d_type == DT_DIR;
      }
      out->push_back(std::move(e));
    }
    ::closedir(d);
    return err;
  }

  OsError Read(const Entry& file, char* buf, size_t cap, size_t* n) override {
    *n = 0;
    while (*n < cap) {
      // A lent descriptor is shared with other readers: its position is
      // the entry's own.
      ssize_t got = file.shared_fd ? ::pread(file.fd, buf + *n, cap - *n, file.read_offset)
                                   : ::read(file.fd, buf + *n, cap - *n);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return FromErrno(errno, "read", file.path);
      if (got == 0) break;
      *n += static_cast<size_t>(got);
      if (file.shared_fd) file.read_offset += got;
    }
    return OsError();
  }

  bool SeekStart(const Entry& file) override {
    if (file.shared_fd) {
      file.read_offset = 0;
      return true;
    }
    return ::lseek(file.fd, 0, SEEK_SET) == 0;
  }

 private:
  // KeepContents reads a small file asked for again into memory, once it
  // has been left alone long enough for its identity to tell any change
  // (SettledAt); null when it is not such a file or does not fit.
  OpenFileCache::Contents KeepContents(const std::string& path, int fd, const FileIdentity& id) {
    if (id.size <= 0 || id.size > kKeptFileMax || !cache_.RoomFor(static_cast<size_t>(id.size)) ||
        !SettledAt(id, NowNs())) {
      return nullptr;
    }
    std::string bytes(static_cast<size_t>(id.size), '\0');
    if (!ReadFileAt(fd, 0, bytes.data(), bytes.size())) return nullptr;
    return cache_.KeepContents(path, id, std::move(bytes));
  }

  OpenFileCache cache_{kHeldFiles, &CloseFd, kKeptBytes};
};

}  // namespace

void Entry::Close() {
  contents.reset();
  if (shared_fd) {
    shared_fd.reset();  // not closed here: see env.h
  } else if (fd >= 0) {
    ::close(fd);
  }
  fd = -1;
}

Env* Env::Default() {
  static PosixEnv env;
  return &env;
}

}  // namespace tavrelin::fs
