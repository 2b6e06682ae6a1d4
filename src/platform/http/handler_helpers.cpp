// Small answers shared by every handler: status texts, the error response,
// redirects, and the request-body limiter (see handler.h).
#include "platform/http/handler.h"

#include <algorithm>
#include <iterator>

namespace tavrelin::http {

namespace {

// kStatusTexts holds the reason phrases, sorted by code.
struct StatusEntry {
  int code;
  std::string_view text;
};
constexpr StatusEntry kStatusTexts[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Requested Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

}  // namespace

std::string_view StatusText(int status) {
  auto it = std::lower_bound(std::begin(kStatusTexts), std::end(kStatusTexts), status,
                             [](const StatusEntry& e, int code) { return e.code < code; });
  if (it == std::end(kStatusTexts) || it->code != status) return "";
  return it->text;
}

void ErrorResponse(ResponseWriter& w, std::string_view message, int status) {
  Header& h = w.header();
  h.Del("Content-Length");
  h.Set("Content-Type", "text/plain; charset=utf-8");
  h.Set("X-Content-Type-Options", "nosniff");
  w.WriteHeader(status);
  std::string body(message);
  body.push_back('\n');
  // The answer is already a failure; a write that fails too (the client has
  // gone) leaves nothing more to tell, and the writer closes the connection.
  (void)w.Write(body);
}

void Redirect(ResponseWriter& w, std::string_view location, int status) {
  w.header().Set("Location", location);
  w.WriteHeader(status);
}

// MaxBytesBody::Read asks the inner body for at most one byte more than is
// left of the limit: getting that extra byte is how a body longer than the
// limit is told from one that ends exactly at it. The bytes up to the limit
// are still delivered; the failure comes with the next call (or at once when
// nothing of the limit is left).
size_t MaxBytesBody::Read(char* buf, size_t cap, Error* err) {
  if (failed_) {
    *err = failed_;
    return 0;
  }
  if (cap == 0) {
    *err = Error();
    return 0;
  }
  size_t want = cap;
  if (remaining_ < cap) want = static_cast<size_t>(remaining_) + 1;
  Error inner_err;
  size_t n = inner_->Read(buf, want, &inner_err);
  if (n <= remaining_) {
    remaining_ -= n;
    if (inner_err) failed_ = inner_err;
    *err = inner_err;
    return n;
  }
  // The body goes on past the limit.
  n = static_cast<size_t>(remaining_);
  remaining_ = 0;
  failed_ = Error("http: request body too large");
  w_.CloseAfterReply();
  if (n > 0) {
    *err = Error();
    return n;
  }
  *err = failed_;
  return 0;
}

}  // namespace tavrelin::http
