// Helpers that turn what arrived in a request head into Request fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

#include "platform/http/handler.h"
#include "platform/http/header.h"

namespace tavrelin::http {

// SplitTarget fills the path fields of `r` from `r->method` and
// `r->target`: origin form "/p?q", absolute form "http://host/p?q", "*", and
// for CONNECT the authority form (empty path). It fails on any other form
// and on a path with a bad percent-escape.
bool SplitTarget(Request* r);

// FormatPeer writes an endpoint as "10.0.0.7:51234" (also for an IPv4
// address mapped into IPv6) or "[::1]:51234".
std::string FormatPeer(const boost::asio::ip::tcp::endpoint& ep);

// HasToken tells whether the comma-separated header value `v` holds
// `token`, compared without regard to letter case.
bool HasToken(std::string_view v, std::string_view token);

// FindField returns the values of the field named `canonical` (already in
// canonical form, e.g. "Content-Length"), or null when `h` has none. Unlike
// Header's own lookups it does not rewrite the name first.
const std::vector<std::string>* FindField(const Header& h, std::string_view canonical);

// FirstValue is the first value of the field named `canonical`, or "".
std::string_view FirstValue(const Header& h, std::string_view canonical);

}  // namespace tavrelin::http
