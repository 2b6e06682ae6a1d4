// SearchDomains on Linux: /etc/resolv.conf and, where systemd-resolved
// keeps the domains of every link, /run/systemd/resolve/resolv.conf (its
// stub /etc/resolv.conf then lists them as well, or not at all).
#include <string>

#include "utils/read_text_linux.h"
#include "utils/search_domains.h"

namespace tavrelin::utils {

std::vector<std::string> SearchDomains() {
  std::string text = ReadText("/etc/resolv.conf");
  text += '\n';
  text += ReadText("/run/systemd/resolve/resolv.conf");
  return ParseResolvConfDomains(text);
}

}  // namespace tavrelin::utils
