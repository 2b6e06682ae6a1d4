// Template-name rule, directory walk and file reading (see template_files.h).
#include "server/template_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "server/template_files_os.h"

namespace tavrelin::server {
namespace {

namespace stdfs = std::filesystem;

stdfs::path ToPath(const std::string& utf8) {
  return stdfs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string FromPath(const stdfs::path& p) {
  std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

Error PathError(std::string_view op, const std::string& path, const std::error_code& ec) {
  return Error(std::string(op) + " " + path + ": " + ec.message());
}

// JoinEntry puts a directory entry's name after its directory's path.
std::string JoinEntry(const std::string& dir, const std::string& name) {
  std::string out = dir;
  char sep = static_cast<char>(stdfs::path::preferred_separator);
  if (!out.empty() && out.back() != '/' && out.back() != sep) out.push_back(sep);
  out += name;
  return out;
}

// ReadDir lists a directory's entries sorted by name, byte by byte.
Error ReadDir(const std::string& path, std::vector<WalkEntry>* out) {
  std::error_code ec;
  stdfs::directory_iterator it(ToPath(path), ec);
  if (ec) return PathError("open", path, ec);
  for (; it != stdfs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code sec;
    stdfs::file_status st = it->symlink_status(sec);
    bool isDir = !sec && stdfs::is_directory(st) && !IsSymbolicLink(FromPath(it->path()));
    out->push_back({FromPath(it->path().filename()), isDir});
  }
  if (ec) return PathError("readdirent", path, ec);
  std::sort(out->begin(), out->end(),
            [](const WalkEntry& a, const WalkEntry& b) { return a.name < b.name; });
  return Error();
}

}  // namespace

bool TemplateNameRule::Matches(std::string_view base) const {
  constexpr std::string_view kExt = ".html";
  if (!base.ends_with(kExt)) return false;
  base.remove_suffix(kExt.size());
  std::string suffix = "_" + osWord_;
  while (base.ends_with(suffix)) base.remove_suffix(suffix.size());
  if (base.empty()) return false;
  return std::all_of(base.begin(), base.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

std::string_view BaseName(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

Error WalkDir(const std::string& root, const WalkFunc& fn) {
  std::error_code ec;
  stdfs::file_status st = stdfs::symlink_status(ToPath(root), ec);
  if (ec || st.type() == stdfs::file_type::not_found) {
    if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    return fn(root, nullptr, PathError("lstat", root, ec));
  }
  WalkEntry rootEntry{std::string(BaseName(root)),
                      stdfs::is_directory(st) && !IsSymbolicLink(root)};

  // The walk keeps its own stack of open directories, so deep trees cost
  // heap, not thread stack.
  struct Level {
    std::string path;
    std::vector<WalkEntry> entries;
    size_t next = 0;
  };
  std::vector<Level> stack;
  // Visit calls the step for one entry and, for a directory, lists it.
  auto visit = [&](const std::string& path, const WalkEntry& entry) -> Error {
    if (Error err = fn(path, &entry, Error())) return err;
    if (!entry.isDir) return Error();
    Level level{path, {}, 0};
    if (Error err = ReadDir(path, &level.entries)) {
      if (Error stepErr = fn(path, &entry, err)) return stepErr;
    }
    stack.push_back(std::move(level));
    return Error();
  };
  if (Error err = visit(root, rootEntry)) return err;
  while (!stack.empty()) {
    Level& top = stack.back();
    if (top.next == top.entries.size()) {
      stack.pop_back();
      continue;
    }
    WalkEntry entry = top.entries[top.next++];
    std::string path = JoinEntry(top.path, entry.name);
    if (Error err = visit(path, entry)) return err;
  }
  return Error();
}

std::pair<std::string, Error> ReadWholeFile(const std::string& path) {
  errno = 0;
  std::ifstream in(ToPath(path), std::ios::binary);
  if (!in) {
    int e = errno != 0 ? errno : ENOENT;
    return {"", PathError("open", path, std::error_code(e, std::generic_category()))};
  }
  std::string data;
  char buf[16384];
  for (;;) {
    errno = 0;
    in.read(buf, sizeof buf);
    data.append(buf, static_cast<size_t>(in.gcount()));
    if (data.size() > kMaxTemplateFileSize) {
      return {"", Error("read " + path + ": file is larger than " +
                        std::to_string(kMaxTemplateFileSize) + " bytes")};
    }
    if (in.eof()) break;
    if (!in) {
      int e = errno != 0 ? errno : EIO;
      return {"", PathError("read", path, std::error_code(e, std::generic_category()))};
    }
  }
  if (in.bad()) {
    int e = errno != 0 ? errno : EIO;
    return {"", PathError("read", path, std::error_code(e, std::generic_category()))};
  }
  return {std::move(data), Error()};
}

}  // namespace tavrelin::server
