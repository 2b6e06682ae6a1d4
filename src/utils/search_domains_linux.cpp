// SearchDomains on Linux: /etc/resolv.conf and, where systemd-resolved
// keeps the domains of every link, /run/systemd/resolve/resolv.conf (its
// stub /etc/resolv.conf then lists them as well, or not at all).
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "utils/search_domains.h"

namespace tavrelin::utils {
namespace {

// ReadText is the whole of a small file, or "" when it cannot be read.
std::string ReadText(const char* path) {
  std::string text;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

}  // namespace

std::vector<std::string> SearchDomains() {
  std::string text = ReadText("/etc/resolv.conf");
  text += '\n';
  text += ReadText("/run/systemd/resolve/resolv.conf");
  return ParseResolvConfDomains(text);
}

}  // namespace tavrelin::utils
