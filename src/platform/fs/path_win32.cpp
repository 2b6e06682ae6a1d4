// Path conventions on Windows (see path.h): "\" and drive or share names.
#include "platform/fs/path.h"

namespace tavrelin::fs {

const char kSeparator = '\\';

std::string_view VolumeName(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'))) {
    return path.substr(0, 2);
  }
  // A share: two separators, a host, a separator and a share name.
  if (path.size() >= 5 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]) &&
      path[2] != '.' && path[2] != '?') {
    size_t i = 3;
    while (i < path.size() && !IsSeparator(path[i])) ++i;
    if (i + 1 < path.size() && !IsSeparator(path[i + 1])) {
      size_t j = i + 1;
      while (j < path.size() && !IsSeparator(path[j])) ++j;
      return path.substr(0, j);
    }
  }
  return {};
}

}  // namespace tavrelin::fs
