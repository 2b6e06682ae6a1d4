// Framing: how an answer is delimited and what becomes of its connection,
// decided from plain facts about the exchange, apart from any I/O. The
// writer (conn_writer.h) and the connection (conn.cpp) gather the facts
// and move the bytes; AfterExchange is the one place that decides whether
// the connection goes on, closes, or lingers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrelin::http {

// KeepAliveFacts are what decides whether a connection carries another
// request once the answer is complete.
struct KeepAliveFacts {
  bool request_11 = true;                // the request is HTTP/1.1 or later
  bool request_says_close = false;       // its Connection field holds "close"
  bool request_says_keep_alive = false;  // its Connection field holds "keep-alive"
  bool answer_says_close = false;        // the handler's Connection field holds "close"
  bool close_asked = false;              // the handler called CloseAfterReply
  bool body_left = false;                // the request body was left unread (too long to drop)
  bool body_until_close = false;         // the answer's body ends with the connection
  bool body_short = false;               // the handler wrote less than it declared
  bool send_failed = false;              // a write to the client failed
  bool request_body_broken = false;      // the request body did not end well
  bool refused = false;                  // the server refused the head, or the handler failed
  bool input_unread = false;             // bytes of the client wait unread after the exchange
};

// KeepAlive tells whether the connection carries another request.
bool KeepAlive(const KeepAliveFacts& f);

// After is what becomes of a connection once an exchange is over: it goes
// on; it closes; or it lingers: the client may still be sending, so the
// server ends its own side first, reads and drops what still comes, and
// closes a little later (closing with unread input would reset the
// connection and could destroy the answer in flight).
enum class After { kKeep, kClose, kLinger };

// AfterExchange decides it: kKeep when KeepAlive holds; kClose when a
// write failed (the client is gone) or nothing of the client is left
// unread; kLinger otherwise.
After AfterExchange(const KeepAliveFacts& f);

// FramingFacts are what decides how an answer's body is delimited, once
// its status is committed.
struct FramingFacts {
  int status = 200;
  bool head_request = false;         // the request's method is HEAD
  bool request_11 = true;            // the request is HTTP/1.1 or later
  bool answer_chunked = false;       // the handler's first Transfer-Encoding names chunked
  bool answer_has_te = false;        // the handler set a Transfer-Encoding field
  std::optional<uint64_t> declared;  // the handler's Content-Length, when it is a number
  bool ended = false;                // the handler has ended: `held` is the whole body
  uint64_t held = 0;                 // body bytes in hand
};

// Framing is the answer's delimitation and the fields it changes.
struct Framing {
  enum class Body { kNone, kLength, kChunked, kUntilClose };
  Body body = Body::kNone;
  std::optional<uint64_t> add_length;   // a Content-Length field to add
  bool add_chunked = false;             // add "Transfer-Encoding: chunked"
  bool omit_content_length = false;     // leave the handler's Content-Length out
  bool omit_transfer_encoding = false;  // leave the handler's Transfer-Encoding out
};

// BodyAllowed tells whether an answer of `status` may carry a body.
bool BodyAllowed(int status);

// DeclaredLength is the length that a handler's Content-Length value
// declares: a decimal number and nothing else; none for any other text.
std::optional<uint64_t> DeclaredLength(std::string_view content_length);

// The errors of a body write that the answer cannot carry: a body after a
// status that allows none, and bytes past the declared Content-Length.
inline constexpr char kBodyNotAllowed[] =
    "http: request method or response status code does not allow body";
inline constexpr char kPastDeclaredLength[] = "http: wrote more than the declared Content-Length";

// DecideFraming settles the framing: the handler's own chunked framing or
// Content-Length where it is sound, else the length of a body that is all
// in hand, else chunked (HTTP/1.1) or the end of the connection (HTTP/1.0).
// A HEAD answer and a status without a body carry none.
Framing DecideFraming(const FramingFacts& f);

// ConnectionField is the Connection field an answer adds, or "": "close"
// when an HTTP/1.1 connection ends (unless the handler said so already),
// "keep-alive" when an HTTP/1.0 one goes on.
std::string_view ConnectionField(bool request_11, bool keep_alive, bool answer_says_close);

}  // namespace tavrelin::http
