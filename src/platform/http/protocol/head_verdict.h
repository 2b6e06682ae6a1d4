// HeadVerdict: what a parsed request head means for the server, decided
// from the request alone: whether it is refused before any handler sees it
// (and with which answer), whether the client waits for "100 Continue", and
// whether the connection ends after this exchange.
#pragma once

#include <string_view>

#include "platform/http/handler.h"

namespace tavrelin::http {

struct HeadVerdict {
  int status = 0;            // non-zero: refuse the request with this status
  std::string_view message;  // the refusal's body
  bool expect_continue = false;
  bool close_after = false;
};

// JudgeHead judges `req` as parsed; `target_ok` tells whether its target
// could be split into path and query. The first fault met decides: a
// version other than 1.x (505), more than one Host, no Host on HTTP/1.1
// (but for CONNECT), a bad target, a Transfer-Encoding beside a
// Content-Length (400), or one other than a lone "chunked" (501).
HeadVerdict JudgeHead(const Request& req, bool target_ok);

}  // namespace tavrelin::http
