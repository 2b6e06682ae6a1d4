// ReadText on Linux (see read_text_linux.h): open and read until the end.
#include "utils/read_text_linux.h"

#include <fcntl.h>
#include <unistd.h>

namespace tavrelin::utils {

std::string ReadText(const std::string& path) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

}  // namespace tavrelin::utils
