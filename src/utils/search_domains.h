// The DNS search domains of the PC's networks: the suffixes under which the
// home router's DNS names the PC ("mypc.fritz.box" under "fritz.box"), as
// DHCP or the network's settings gave them (search_domains_linux.cpp,
// search_domains_win32.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrelin::utils {

// ParseResolvConfDomains returns the names of the "search" and "domain"
// lines of a resolv.conf text, in order: lower case, without a trailing dot,
// without duplicates; "." (no domain) and comments give none.
std::vector<std::string> ParseResolvConfDomains(std::string_view text);

// SplitSuffixList returns the names of a list separated by commas or
// spaces, as Windows keeps its DNS suffix search list, in the same form.
std::vector<std::string> SplitSuffixList(std::string_view list);

// SearchDomains reads the PC's search domains afresh. Linux: the "search"
// and "domain" lines of /etc/resolv.conf and, when systemd-resolved runs,
// of /run/systemd/resolve/resolv.conf. Windows: every adapter's DNS suffix
// and the configured suffix search list. A file or value that cannot be read
// gives nothing.
std::vector<std::string> SearchDomains();

}  // namespace tavrelin::utils
