// HostPolicy: which requests may press keys. A web page of another site can
// make a browser on the local network send requests to this PC, also under a
// DNS name of its own that it points at the PC's address (DNS rebinding).
// Such a request names that site in its Host header, or the page's site in
// its Origin header; the key command endpoint takes neither.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrelin::server {

// SplitHostPort splits a Host header value (or the part of an origin after
// "http://") into the host, without the brackets of an IPv6 literal, and the
// port, which is empty when none is given. It fails on a value that is
// neither "host", "host:digits", "[literal]" nor "[literal]:digits".
bool SplitHostPort(std::string_view value, std::string_view* host, std::string_view* port);

// IsIpLiteral tells whether `host` (as SplitHostPort gives it) is an IPv4
// address in dotted-decimal form or, when `bracketed`, an IPv6 address, with
// or without a zone ("%eth0", or "%25eth0" as URLs write it).
bool IsIpLiteral(std::string_view host, bool bracketed);

class HostPolicy {
 public:
  // HostPolicy takes, besides the names that every local network gives
  // (see Allows), the PC's own names and the names listed, separated by
  // commas, in `allowed_list` (the TAVRELIN_ALLOWED_HOSTS setting).
  HostPolicy(const std::vector<std::string>& own_names, std::string_view allowed_list);

  // Allows tells whether a request whose Host header is `host_header` may
  // press keys: an empty header (no browser sends one); an IP address;
  // "localhost" and names below it; a name of one label, as local name
  // resolution gives; names below ".local", ".lan", ".home.arpa" and
  // ".internal"; and the policy's own names. Any port is allowed, letter
  // case does not count, and a name with a trailing dot matches nothing.
  bool Allows(std::string_view host_header) const;

 private:
  std::vector<std::string> names_;  // lower case
};

// SameOrigin tells whether the Origin header `origin` is the origin of this
// PC's own page as reached through `host_header`: "http://" and the same
// host and port, a missing port counting as 80.
bool SameOrigin(std::string_view origin, std::string_view host_header);

}  // namespace tavrelin::server
