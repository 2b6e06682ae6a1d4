// The operating system's Env on Linux (see env.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fs/env.h"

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

class PosixEnv : public Env {
 public:
  OsError Open(const std::string& path, Entry* out) override {
    if (HasNul(path)) return FromErrno(EINVAL, "open", path);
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
    out->Close();
    out->path = path;
    out->fd = fd;
    out->is_dir = S_ISDIR(st.st_mode);
    out->size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
    out->has_mtime = true;
    out->mtime_sec = static_cast<int64_t>(st.st_mtim.tv_sec);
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
      ssize_t got = ::read(file.fd, buf + *n, cap - *n);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return FromErrno(errno, "read", file.path);
      if (got == 0) break;
      *n += static_cast<size_t>(got);
    }
    return OsError();
  }

  bool SeekStart(const Entry& file) override { return ::lseek(file.fd, 0, SEEK_SET) == 0; }
};

}  // namespace

void Entry::Close() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

Env* Env::Default() {
  static PosixEnv env;
  return &env;
}

}  // namespace tavrelin::fs
