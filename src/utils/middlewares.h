// The two middlewares that wrap the router: the security-policy header and
// the request log line.
#pragma once

#include "platform/http/handler.h"

namespace tavrelin::utils {

// kContentSecurityPolicy is the policy every answer carries: scripts, styles
// and everything else from the server's own origin only, images also as data:.
inline constexpr char kContentSecurityPolicy[] =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:;";

// CspMiddleware sets "Content-Security-Policy" before calling `next`, so that
// every answer of the chain carries it, redirects and errors included.
http::Handler CspMiddleware(http::Handler next);

// LoggingMiddleware logs "Request: <method> <decoded path> from <peer>" when a
// request arrives, then calls `next`. Nothing is formatted when the logger
// discards its output.
http::Handler LoggingMiddleware(http::Handler next);

}  // namespace tavrelin::utils
