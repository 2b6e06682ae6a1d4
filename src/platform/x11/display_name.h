// DisplayName: which X server a DISPLAY value names, and how to reach it.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"

namespace tavrelin::x11 {

struct DisplayName {
  // host is empty for a server on this machine, reached through its local
  // socket; otherwise the server is reached over TCP, port 6000 + number.
  std::string host;
  int number = 0;
  int screen = 0;
};

// ParseDisplayName reads "[host]:number[.screen]". "unix:N" is local like
// ":N"; a host may be an IPv6 address, with or without brackets. A socket
// path ("/path:N"), a DECnet name ("host::N") and a missing or malformed
// number fail, saying which.
std::pair<DisplayName, Error> ParseDisplayName(std::string_view text);

}  // namespace tavrelin::x11
