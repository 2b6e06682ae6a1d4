// HostPolicy and the host and origin checks of the key command endpoint.
#include "server/host_policy.h"

#include <algorithm>

#include "platform/mutex.h"
#include "platform/strings/ascii.h"
#include "platform/strings/hex.h"
#include "platform/thread_annotations.h"

namespace tavrelin::server {
namespace {

bool AllDigits(std::string_view s) { return std::all_of(s.begin(), s.end(), strings::IsDigit); }

// IsIpv4 tells whether `s` is four decimal numbers up to 255 joined by ".".
bool IsIpv4(std::string_view s) {
  for (int part = 0; part < 4; ++part) {
    size_t end = part < 3 ? s.find('.') : s.size();
    if (end == std::string_view::npos) return false;
    std::string_view number = s.substr(0, end);
    if (number.empty() || number.size() > 3 || !AllDigits(number)) return false;
    int value = 0;
    for (char c : number) value = value * 10 + (c - '0');
    if (value > 255) return false;
    s.remove_prefix(part < 3 ? end + 1 : end);
  }
  return s.empty();
}

// CountHexGroups counts the groups of up to four hex digits that `s` holds
// between colons, the last of which may be an IPv4 address worth two; it
// returns -1 when `s` is not such a list (empty counts 0).
int CountHexGroups(std::string_view s) {
  if (s.empty()) return 0;
  int groups = 0;
  while (true) {
    size_t end = s.find(':');
    std::string_view group = s.substr(0, end);
    if (end == std::string_view::npos && group.find('.') != std::string_view::npos) {
      return IsIpv4(group) ? groups + 2 : -1;
    }
    if (group.empty() || group.size() > 4 ||
        !std::all_of(group.begin(), group.end(), strings::IsHexDigit)) {
      return -1;
    }
    ++groups;
    if (end == std::string_view::npos) return groups;
    s.remove_prefix(end + 1);
  }
}

// IsIpv6 tells whether `s` is an IPv6 address without a zone: eight groups,
// or fewer around one "::".
bool IsIpv6(std::string_view s) {
  size_t gap = s.find("::");
  if (gap == std::string_view::npos) return CountHexGroups(s) == 8;
  int before = CountHexGroups(s.substr(0, gap));
  int after = CountHexGroups(s.substr(gap + 2));
  return before >= 0 && after >= 0 && before + after <= 7;
}

// IsDnsName tells whether `name` is one or more non-empty labels of letters,
// digits, "-" and "_" joined by "." (so a trailing dot fails).
bool IsDnsName(std::string_view name) {
  size_t label = 0;
  for (char c : name) {
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
    } else if (strings::IsAlpha(c) || strings::IsDigit(c) || c == '-' || c == '_') {
      ++label;
    } else {
      return false;
    }
  }
  return label > 0;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// kPublicTlds is sorted byte-wise (scripts/public-tlds).
constexpr std::string_view kPublicTlds[] = {
#include "server/public_tlds.inc"
};

// UsableSearchDomain tells whether names below `domain` (lower case, as
// utils::SearchDomains gives it) may press keys: a DNS name that is not one
// label of the public DNS.
bool UsableSearchDomain(std::string_view domain) {
  if (!IsDnsName(domain)) return false;
  return domain.find('.') != std::string_view::npos || !IsPublicTld(domain);
}

// PortOrDefault is `port` without leading zeros, "80" when it is empty.
std::string_view PortOrDefault(std::string_view port) {
  if (port.empty()) return "80";
  while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
  return port;
}

}  // namespace

bool SplitHostPort(std::string_view value, std::string_view* host, std::string_view* port) {
  std::string_view rest;
  if (!value.empty() && value.front() == '[') {
    size_t close = value.find(']');
    if (close == std::string_view::npos) return false;
    *host = value.substr(1, close - 1);
    rest = value.substr(close + 1);
  } else {
    size_t colon = value.find(':');
    *host = value.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : value.substr(colon);
  }
  if (rest.empty()) {
    *port = rest;
    return true;
  }
  *port = rest.substr(1);
  return rest.front() == ':' && AllDigits(*port);
}

bool IsIpLiteral(std::string_view host, bool bracketed) {
  if (!bracketed) return IsIpv4(host);
  size_t zone = host.find('%');
  if (zone != std::string_view::npos && zone + 1 == host.size()) return false;
  return IsIpv6(host.substr(0, zone));
}

bool IsPublicTld(std::string_view label) {
  if (label.substr(0, 4) == "xn--") return true;
  return std::binary_search(std::begin(kPublicTlds), std::end(kPublicTlds), label);
}

struct HostPolicy::SearchDomains {
  static constexpr std::chrono::seconds kRereadAfter{1};

  SearchDomainReader read;
  Clock clock;
  Mutex mu;
  std::vector<std::string> domains GUARDED_BY(mu);  // usable ones, lower case
  std::chrono::steady_clock::time_point read_at GUARDED_BY(mu);

  // Read reads the domains and keeps the usable ones.
  void Read() {
    std::vector<std::string> usable;
    for (std::string& domain : read()) {
      if (UsableSearchDomain(domain)) usable.push_back(std::move(domain));
    }
    MutexLock lock(&mu);
    domains = std::move(usable);
  }

  // Under tells whether `name` lies below one of the domains.
  bool Under(std::string_view name) {
    MutexLock lock(&mu);
    for (const std::string& domain : domains) {
      if (name.size() > domain.size() + 1 && EndsWith(name, domain) &&
          name[name.size() - domain.size() - 1] == '.') {
        return true;
      }
    }
    return false;
  }

  // Due tells whether a second has passed since the last reading and, if
  // so, counts the reading about to be made as the last one, so that one
  // caller alone reads.
  bool Due() {
    auto now = clock();
    MutexLock lock(&mu);
    if (now - read_at < kRereadAfter) return false;
    read_at = now;
    return true;
  }
};

HostPolicy::HostPolicy(const std::vector<std::string>& own_names, std::string_view allowed_list,
                       SearchDomainReader read_domains, Clock clock) {
  for (const std::string& name : own_names) names_.push_back(strings::Lower(name));
  while (!allowed_list.empty()) {
    size_t comma = allowed_list.find(',');
    std::string_view name = strings::Trim(allowed_list.substr(0, comma));
    if (!name.empty()) names_.push_back(strings::Lower(name));
    allowed_list.remove_prefix(comma == std::string_view::npos ? allowed_list.size() : comma + 1);
  }
  if (read_domains == nullptr) return;
  domains_ = std::make_shared<SearchDomains>();
  domains_->read = std::move(read_domains);
  domains_->clock =
      clock != nullptr ? std::move(clock) : [] { return std::chrono::steady_clock::now(); };
  {
    MutexLock lock(&domains_->mu);
    domains_->read_at = domains_->clock();
  }
  domains_->Read();
}

bool HostPolicy::UnderSearchDomain(std::string_view name) const {
  if (domains_ == nullptr) return false;
  if (domains_->Under(name)) return true;
  if (!domains_->Due()) return false;
  domains_->Read();
  return domains_->Under(name);
}

bool HostPolicy::Allows(std::string_view host_header) const {
  if (host_header.empty()) return true;
  std::string_view host, port;
  if (!SplitHostPort(host_header, &host, &port)) return false;
  if (host_header.front() == '[') return IsIpLiteral(host, true);
  std::string name = strings::Lower(host);
  if (IsIpLiteral(name, false)) return true;
  if (!IsDnsName(name)) return false;
  if (name.find('.') == std::string::npos) return true;
  for (std::string_view suffix : {".localhost", ".local", ".lan", ".home.arpa", ".internal",
                                  ".home", ".corp", ".mail", ".localdomain"}) {
    if (EndsWith(name, suffix)) return true;
  }
  if (std::find(names_.begin(), names_.end(), name) != names_.end()) return true;
  return UnderSearchDomain(name);
}

bool SameOrigin(std::string_view origin, std::string_view host_header) {
  constexpr std::string_view kScheme = "http://";
  if (!strings::StartsWithFold(origin, kScheme)) return false;
  origin.remove_prefix(kScheme.size());
  std::string_view origin_host, origin_port, host, port;
  if (!SplitHostPort(origin, &origin_host, &origin_port) ||
      !SplitHostPort(host_header, &host, &port)) {
    return false;
  }
  return !origin_host.empty() && !host.empty() &&
         (origin.front() == '[') == (host_header.front() == '[') &&
         strings::EqualFold(origin_host, host) && PortOrDefault(origin_port) == PortOrDefault(port);
}

}  // namespace tavrelin::server
