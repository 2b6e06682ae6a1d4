// Where the Linux program runs (see program_place.h): the file that
// /proc/self/exe names.
#include <unistd.h>

#include <climits>
#include <string_view>

#include "utils/program_place.h"

namespace tavrelin::utils {

bool RunsOnWindows() { return false; }

bool IsPackagedProgram() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  return n > 0 && std::string_view(path, static_cast<size_t>(n)) == kPackagedProgram;
}

}  // namespace tavrelin::utils
