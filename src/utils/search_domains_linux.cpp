// SearchDomains on Linux: /etc/resolv.conf and, where systemd-resolved
// keeps the domains of every link, /run/systemd/resolve/resolv.conf (its
// stub /etc/resolv.conf then lists them as well, or not at all).
#include <fstream>
#include <iterator>

#include "utils/search_domains.h"

namespace tavrelin::utils {
namespace {

std::string ReadText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<std::string> SearchDomains() {
  std::string text = ReadText("/etc/resolv.conf");
  text += '\n';
  text += ReadText("/run/systemd/resolve/resolv.conf");
  return ParseResolvConfDomains(text);
}

}  // namespace tavrelin::utils
