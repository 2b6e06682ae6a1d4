// HostPolicy: which requests may press keys. A web page of another site can
// make a browser on the local network send requests to this PC, also under a
// DNS name of its own that it points at the PC's address (DNS rebinding).
// Such a request names that site in its Host header, or the page's site in
// its Origin header; the key command endpoint takes neither.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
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

// IsPublicTld tells whether `label`, in lower case, is a top-level domain
// of the public DNS (anyone can register names below it): one of the
// committed list's, or any internationalised one ("xn--...").
bool IsPublicTld(std::string_view label);

class HostPolicy {
 public:
  // SearchDomainReader reads the DNS search domains of the PC's networks
  // afresh (utils::SearchDomains in the program, a fixture in tests).
  using SearchDomainReader = std::function<std::vector<std::string>()>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // HostPolicy takes, besides the names that every local network gives
  // (see Allows), the PC's own names, the names listed, separated by
  // commas, in `allowed_list` (the TAVRELIN_ALLOWED_HOSTS setting), and the
  // names below the search domains that `read_domains` gives (read here,
  // and again as Allows says). `clock` stands in for the steady clock.
  HostPolicy(const std::vector<std::string>& own_names, std::string_view allowed_list,
             SearchDomainReader read_domains = nullptr, Clock clock = nullptr);

  // Allows tells whether a request whose Host header is `host_header` may
  // press keys: an empty header (no browser sends one); an IP address;
  // "localhost" and names below it; a name of one label, as local name
  // resolution gives; names below ".local", ".lan", ".home.arpa",
  // ".internal", ".home", ".corp", ".mail" and ".localdomain", which the
  // public DNS never holds; the policy's own names; and names below a
  // search domain of the PC's networks, unless that domain is empty or one
  // label of the public DNS ("box", "com"), below which anyone can register
  // a name. Any port is allowed, letter case does not count, and a name with
  // a trailing dot matches nothing. A name that would be refused has the
  // search domains read again first, at most once a second, for a PC that
  // has moved to another network since.
  bool Allows(std::string_view host_header) const;

 private:
  // SearchDomains is the current list of usable search domains and when it
  // was last read; shared by the policy's copies.
  struct SearchDomains;

  bool UnderSearchDomain(std::string_view name) const;

  std::vector<std::string> names_;  // lower case
  std::shared_ptr<SearchDomains> domains_;
};

// SameOrigin tells whether the Origin header `origin` is the origin of this
// PC's own page as reached through `host_header`: "http://" and the same
// host and port, a missing port counting as 80.
bool SameOrigin(std::string_view origin, std::string_view host_header);

}  // namespace tavrelin::server
