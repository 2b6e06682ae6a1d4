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

}  // namespace tavrelin::http
