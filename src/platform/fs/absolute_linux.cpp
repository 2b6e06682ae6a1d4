// AbsolutePath on Linux (see absolute.h): the working directory from getcwd.
#include <unistd.h>

#include <climits>

#include "platform/fs/absolute.h"
#include "platform/fs/path.h"

namespace tavrelin::fs {

std::string AbsolutePath(std::string_view path) {
  if (!path.empty() && path[0] == '/') return JoinPath("/", path);
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return std::string(path);
  return JoinPath(cwd, path);
}

}  // namespace tavrelin::fs
