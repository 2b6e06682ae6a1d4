// The operating-system side of the file responder: opening and examining a
// path, reading a directory, reading and repositioning an open file, and the
// path conventions (separator, volume names). One implementation per
// platform: fileserver_linux.cpp, fileserver_win32.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrelin::http::fs {

// OsErrorKind sorts open and examine failures the way clients see them.
enum class OsErrorKind { kNone, kNotExist, kPermission, kOther };

struct OsError {
  OsErrorKind kind = OsErrorKind::kNone;
  std::string text;  // "open static/x: No such file or directory"
  explicit operator bool() const { return kind != OsErrorKind::kNone; }
};

// Entry is one opened file or directory with what its examination found.
struct Entry {
  std::string path;  // as opened
  bool is_dir = false;
  int64_t size = 0;
  bool has_mtime = false;   // false when the system reports no time at all
  int64_t mtime_sec = 0;    // Unix seconds
  int fd = -1;              // C runtime descriptor of a file (-1 for a directory)
  intptr_t dir_handle = 0;  // platform handle of a directory, if one is kept

  Entry() = default;
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  Entry(Entry&& o) noexcept { *this = std::move(o); }
  Entry& operator=(Entry&& o) noexcept;
  ~Entry() { Close(); }
  void Close();
};

// DirEntry is one name in a directory; `is_dir` as the directory records it
// (a link to a directory is not a directory here).
struct DirEntry {
  std::string name;
  bool is_dir = false;
};

// kSeparator is the separator that joined paths are written with.
extern const char kSeparator;

// VolumeName is the leading drive or share name of `path` ("C:",
// "\\host\share"); always empty on systems without volumes.
std::string_view VolumeName(std::string_view path);

// Open opens `path` for reading and examines it.
OsError Open(const std::string& path, Entry* out);

// StatIsDir examines `path` (following links); false when that fails.
bool Stat(const std::string& path, bool* is_dir);

// ReadDir reads every entry of an opened directory except "." and "..".
OsError ReadDir(const Entry& dir, std::vector<DirEntry>* out);

// ReadSome reads up to `cap` bytes from the file's current position;
// returns the count, 0 at the end or on failure.
size_t ReadSome(const Entry& file, char* buf, size_t cap);

// SeekStart moves the file's position back to its first byte.
bool SeekStart(const Entry& file);

// ReadDirHook, when set, is called instead of ReadDir (tests use it to make
// reading a directory fail).
extern std::function<OsError(const Entry&, std::vector<DirEntry>*)> ReadDirHook;

}  // namespace tavrelin::http::fs
