// ParseDisplayName: the number comes after the last colon, so that an IPv6
// host keeps its own colons.
#include "platform/x11/display_name.h"

namespace tavrelin::x11 {
namespace {

// The largest display number whose TCP port (6000 + N) fits in 16 bits.
constexpr int kMaxDisplayNumber = 65535 - 6000;

// ParseNumber reads one decimal number of at most five digits, or gives -1.
int ParseNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return -1;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::pair<DisplayName, Error> ParseDisplayName(std::string_view text) {
  DisplayName name;
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return {name, Error("no display number")};
  std::string_view host = text.substr(0, colon);
  std::string_view rest = text.substr(colon + 1);
  if (!host.empty() && host.front() == '/') {
    return {name, Error("a socket path is not supported")};
  }
  if (!host.empty() && host.back() == ':' && host.find(':') == host.size() - 1) {
    return {name, Error("DECnet is not supported")};
  }
  std::string_view number = rest, screen;
  if (size_t dot = rest.find('.'); dot != std::string_view::npos) {
    number = rest.substr(0, dot);
    screen = rest.substr(dot + 1);
  }
  name.number = ParseNumber(number);
  name.screen = screen.empty() ? 0 : ParseNumber(screen);
  if (name.number < 0 || name.number > kMaxDisplayNumber || name.screen < 0 ||
      (screen.empty() && rest.find('.') != std::string_view::npos)) {
    return {name, Error("bad display number \"" + std::string(rest) + "\"")};
  }
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host != "unix") name.host = std::string(host);
  return {name, Error()};
}

}  // namespace tavrelin::x11
