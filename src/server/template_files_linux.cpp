// IsSymbolicLink for Linux (see template_files_os.h).
#include <sys/stat.h>

#include "server/template_files_os.h"

namespace tavrelin::server {

bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace tavrelin::server
