// The operating system's Env on Windows (see env.h). Paths are converted to
// UTF-16 for the system; a file is handed out as a C runtime descriptor in
// binary mode, a directory as its handle.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>

#include "platform/fs/env.h"
#include "platform/fs/link_win32.h"
#include "platform/strings/utf16.h"

namespace tavrelin::fs {
namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }

bool HasNul(const std::string& path) { return path.find('\0') != std::string::npos; }

std::string MessageText(DWORD code) {
  char* buf = nullptr;
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&buf), 0, nullptr);
  std::string text =
      n > 0 && buf != nullptr ? std::string(buf, n) : "error " + std::to_string(code);
  if (buf != nullptr) LocalFree(buf);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

OsError FromCode(DWORD code, const char* op, const std::string& path) {
  OsError err;
  err.text = std::string(op) + " " + path + ": " + MessageText(code);
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
      err.kind = OsErrorKind::kNotExist;
      break;
    case ERROR_ACCESS_DENIED:
      err.kind = OsErrorKind::kPermission;
      break;
    default:
      err.kind = OsErrorKind::kOther;
  }
  return err;
}

int64_t UnixSeconds(const FILETIME& ft) {
  uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<int64_t>(ticks / 10000000ULL) - 11644473600LL;
}

class WindowsEnv : public Env {
 public:
  OsError Open(const std::string& path, Entry* out) override {
    if (HasNul(path)) return FromCode(ERROR_INVALID_NAME, "open", path);
    std::wstring wpath = strings::Utf16FromUtf8(path);
    HANDLE h = CreateFileW(wpath.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FromCode(GetLastError(), "open", path);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) {
      DWORD code = GetLastError();
      CloseHandle(h);
      return FromCode(code, "stat", path);
    }
    out->Close();
    out->path = path;
    out->is_dir = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out->has_mtime =
        info.ftLastWriteTime.dwHighDateTime != 0 || info.ftLastWriteTime.dwLowDateTime != 0;
    out->mtime_sec = out->has_mtime ? UnixSeconds(info.ftLastWriteTime) : 0;
    if (out->is_dir) {
      out->size = 0;
      out->dir_handle = reinterpret_cast<intptr_t>(h);
      return OsError();
    }
    out->size =
        static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
      CloseHandle(h);
      return FromCode(ERROR_TOO_MANY_OPEN_FILES, "open", path);
    }
    out->fd = fd;
    return OsError();
  }

  bool Stat(const std::string& path, bool* is_dir) override {
    if (HasNul(path)) return false;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(strings::Utf16FromUtf8(path).c_str(), GetFileExInfoStandard, &data)) {
      return false;
    }
    *is_dir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
  }

  OsError Lstat(const std::string& path, bool* is_dir) override {
    if (HasNul(path)) return FromCode(ERROR_INVALID_NAME, "lstat", path);
    std::wstring w = strings::Utf16FromUtf8(path);
    DWORD attrs = GetFileAttributesW(w.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) return FromCode(GetLastError(), "lstat", path);
    DWORD tag = 0;
    if ((attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      // Only a listing tells the reparse tag.
      WIN32_FIND_DATAW data;
      HANDLE h = FindFirstFileW(w.c_str(), &data);
      if (h != INVALID_HANDLE_VALUE) {
        tag = data.dwReserved0;
        FindClose(h);
      }
    }
    *is_dir = (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0 && !IsLink(attrs, tag);
    return OsError();
  }

  OsError ReadDir(const Entry& dir, std::vector<DirEntry>* out) override {
    std::string pattern = dir.path;
    if (pattern.empty() || !IsSep(pattern.back())) pattern.push_back('\\');
    pattern.push_back('*');
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(strings::Utf16FromUtf8(pattern).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD code = GetLastError();
      if (code == ERROR_FILE_NOT_FOUND) return OsError();
      return FromCode(code, "readdir", dir.path);
    }
    OsError err;
    do {
      std::string name = strings::Utf8FromUtf16(data.cFileName);
      if (name == "." || name == "..") continue;
      bool is_dir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                    !IsLink(data.dwFileAttributes, data.dwReserved0);
      out->push_back({name, is_dir});
    } while (FindNextFileW(h, &data));
    DWORD code = GetLastError();
    if (code != ERROR_NO_MORE_FILES) err = FromCode(code, "readdir", dir.path);
    FindClose(h);
    return err;
  }

  OsError Read(const Entry& file, char* buf, size_t cap, size_t* n) override {
    *n = 0;
    // A directory has no descriptor; reading it fails as ReadFile would.
    if (file.fd < 0) return FromCode(ERROR_INVALID_FUNCTION, "read", file.path);
    while (*n < cap) {
      int got = _read(file.fd, buf + *n, static_cast<unsigned>(cap - *n));
      if (got < 0)
        return FromCode(_doserrno != 0 ? _doserrno : ERROR_READ_FAULT, "read", file.path);
      if (got == 0) break;
      *n += static_cast<size_t>(got);
    }
    return OsError();
  }

  bool SeekStart(const Entry& file) override { return _lseeki64(file.fd, 0, SEEK_SET) == 0; }
};

}  // namespace

void Entry::Close() {
  contents.reset();
  if (shared_fd) {
    shared_fd.reset();  // not closed here: see env.h
  } else if (fd >= 0) {
    _close(fd);
  }
  fd = -1;
  if (dir_handle != 0) CloseHandle(reinterpret_cast<HANDLE>(dir_handle));
  dir_handle = 0;
}

Env* Env::Default() {
  static WindowsEnv env;
  return &env;
}

}  // namespace tavrelin::fs
