// Cleaning, joining and base names (see path.h).
#include "platform/fs/path.h"

#include <vector>

namespace tavrelin::fs {

namespace {

// IsClean tells whether cleaning would give `rest` back as it is: no empty,
// "." or ".." element, and every separator already `sep`. Most paths are
// like that, and need neither the element list nor a rebuilt copy.
bool IsClean(std::string_view rest, bool (*is_sep)(char), char sep) {
  if (rest.empty()) return false;
  size_t i = 0;
  if (is_sep(rest.front())) {
    if (rest.front() != sep) return false;
    i = 1;
  }
  for (;;) {
    size_t j = i;
    while (j < rest.size() && !is_sep(rest[j])) ++j;
    std::string_view elem = rest.substr(i, j - i);
    if (elem.empty() || elem == "." || elem == "..") return false;
    if (j == rest.size()) return true;
    if (rest[j] != sep) return false;
    i = j + 1;
  }
}

}  // namespace

std::string CleanPathWith(std::string_view prefix, std::string_view rest, bool (*is_sep)(char),
                          char sep) {
  if (IsClean(rest, is_sep, sep)) {
    std::string out;
    out.reserve(prefix.size() + rest.size());
    out.append(prefix).append(rest);
    return out;
  }
  bool rooted = !rest.empty() && is_sep(rest.front());
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !is_sep(rest[j])) ++j;
    std::string_view elem = rest.substr(i, j - i);
    if (elem.empty() || elem == ".") {
      // dropped
    } else if (elem == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(elem);
      }
    } else {
      parts.push_back(elem);
    }
    i = j + 1;
  }
  std::string out(prefix);
  if (rooted) out.push_back(sep);
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out.push_back(sep);
    out.append(parts[k]);
  }
  if (out.size() == prefix.size()) out.push_back('.');
  return out;
}

std::string JoinPath(std::string_view dir, std::string_view rel) {
  std::string joined(dir);
  // A bare drive name ("C:") keeps `rel` relative to that drive's working
  // directory, so no separator goes between them.
  bool bare_drive = !dir.empty() && dir.back() == ':' && VolumeName(dir).size() == dir.size();
  if (!joined.empty() && !rel.empty() && !bare_drive) joined.push_back('/');
  joined.append(rel);
  if (joined.empty()) return ".";

  std::string_view vol = VolumeName(joined);
  return CleanPathWith(vol, std::string_view(joined).substr(vol.size()), IsSeparator, kSeparator);
}

std::string_view BaseName(std::string_view path) {
  size_t i = path.find_last_of("/\\");
  return i == std::string_view::npos ? path : path.substr(i + 1);
}

}  // namespace tavrelin::fs
