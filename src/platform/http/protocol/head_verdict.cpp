// JudgeHead (see head_verdict.h).
#include "platform/http/protocol/head_verdict.h"

#include "platform/http/protocol/request_target.h"

namespace tavrelin::http {

namespace {

HeadVerdict Refuse(int status, std::string_view message) {
  HeadVerdict v;
  v.status = status;
  v.message = message;
  return v;
}

}  // namespace

HeadVerdict JudgeHead(const Request& req, bool target_ok) {
  if (req.proto_major != 1) {
    return Refuse(505, "505 HTTP Version Not Supported: unsupported protocol version");
  }
  // A request names its host once; HTTP/1.1 requires it (CONNECT names it
  // in the target).
  size_t hosts = req.header.Count("Host");
  if (hosts > 1) return Refuse(400, "400 Bad Request: too many Host headers");
  if (hosts == 0 && req.ProtoAtLeast(1, 1) && req.method != "CONNECT") {
    return Refuse(400, "400 Bad Request: missing required Host header");
  }
  if (!target_ok) return Refuse(400, "400 Bad Request");
  size_t te = req.header.Count("Transfer-Encoding");
  if (te > 0) {
    // Only "chunked" is spoken, and never beside a Content-Length: two
    // framings would let a proxy and this server disagree on where the body
    // ends.
    if (FindField(req.header, "Content-Length")) return Refuse(400, "400 Bad Request");
    std::string_view coding = FirstValue(req.header, "Transfer-Encoding");
    if (te != 1 || !HasToken(coding, "chunked") || coding.find(',') != std::string_view::npos) {
      return Refuse(501, "Unsupported transfer encoding");
    }
  }
  HeadVerdict v;
  v.expect_continue =
      req.ProtoAtLeast(1, 1) && HasToken(FirstValue(req.header, "Expect"), "100-continue");
  // Transfer-Encoding is not HTTP/1.0: a peer of that version may frame
  // this message otherwise, so the connection ends after it.
  v.close_after = te > 0 && !req.ProtoAtLeast(1, 1);
  return v;
}

}  // namespace tavrelin::http
