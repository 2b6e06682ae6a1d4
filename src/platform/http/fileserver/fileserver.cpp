// ServeFile: the order of the file responder's rules (path check, the
// index.html redirect, opening, the directory redirect, index.html in place
// of a directory, listing or content) and the mapping of open failures to
// 404, 403 and 500.
#include "platform/http/fileserver/fileserver.h"

#include <utility>

#include "platform/fs/path.h"
#include "platform/http/fileserver/fileserver_internal.h"

namespace tavrelin::http {

namespace {

using fileserver::ServeError;

// OpenIn opens `element` inside directory `dir` (see LocalPath).
fs::OsError OpenIn(fs::Env& env, std::string_view dir, std::string_view element, fs::Entry* out) {
  std::string path;
  if (!LocalPath(dir, element, &path)) {
    return {fs::OsErrorKind::kOther, "http: invalid or unsafe file path"};
  }
  fs::OsError err = env.Open(path, out);
  if (err.kind != fs::OsErrorKind::kOther) return err;
  // A NUL byte names nothing on any system: the path is refused wherever
  // it stands, even after a regular file.
  if (path.find('\0') != std::string::npos) return err;
  // Some systems report a path through a regular file ("a.txt/b") as
  // something other than a missing file; clients should see 404 for it.
  // Only the elements before the last are looked at: a file that exists
  // but cannot be opened (no descriptor left, say) stays a failure of its
  // own, not a missing file.
  std::string prefix;
  size_t i = 0;
  while (true) {
    size_t j = path.find(fs::kSeparator, i);
    if (j == std::string::npos) return err;
    if (i > 0) prefix.push_back(fs::kSeparator);
    prefix.append(path, i, j - i);
    if (j > i) {
      bool is_dir;
      if (!env.Stat(prefix, &is_dir)) return err;
      if (!is_dir) return {fs::OsErrorKind::kNotExist, err.text};
    }
    i = j + 1;
  }
}

void ServeOpenError(ResponseWriter& w, const fs::OsError& err) {
  switch (err.kind) {
    case fs::OsErrorKind::kNotExist:
      ServeError(w, "404 page not found", 404);
      break;
    case fs::OsErrorKind::kPermission:
      ServeError(w, "403 Forbidden", 403);
      break;
    default:
      ServeError(w, "500 Internal Server Error", 500);
  }
}

// LocalRedirect answers 301 to a target relative to the request's URL,
// keeping the query.
void LocalRedirect(ResponseWriter& w, const Request& r, std::string target) {
  if (!r.raw_query.empty()) target += "?" + r.raw_query;
  // The target comes from the decoded path; line breaks must not reach the
  // header block.
  for (char& c : target) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  w.header().Set("Location", target);
  w.WriteHeader(301);
}

// UrlBase is the last "/"-separated element of a URL path ("." for "").
std::string UrlBase(std::string_view p) {
  if (p.empty()) return ".";
  while (!p.empty() && p.back() == '/') p.remove_suffix(1);
  if (size_t i = p.rfind('/'); i != std::string_view::npos) p = p.substr(i + 1);
  return p.empty() ? "/" : std::string(p);
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

void ServeFile(ResponseWriter& w, const Request& r, std::string_view name, fs::Env* env) {
  if (ContainsDotDot(r.path)) {
    ServeError(w, "invalid URL path", 400);
    return;
  }
  std::string dir, file;
  SplitFileName(name, &dir, &file);
  if (EndsWith(r.path, "/index.html")) {
    LocalRedirect(w, r, "./");
    return;
  }

  fs::Entry entry;
  if (fs::OsError err = OpenIn(*env, dir, file, &entry)) {
    ServeOpenError(w, err);
    return;
  }
  if (entry.is_dir) {
    if (r.path.empty() || r.path.back() != '/') {
      LocalRedirect(w, r, UrlBase(r.path) + "/");
      return;
    }
    std::string_view base = file;
    if (!base.empty() && base.back() == '/') base.remove_suffix(1);
    fs::Entry index;
    if (!OpenIn(*env, dir, std::string(base) + "/index.html", &index)) entry = std::move(index);
  }
  if (entry.is_dir) {
    fileserver::ServeListing(w, r, *env, entry);
    return;
  }
  fileserver::ServeContent(w, r, *env, fs::BaseName(entry.path), entry);
}

}  // namespace tavrelin::http
