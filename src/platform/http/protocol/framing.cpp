// Framing (see framing.h).
#include "platform/http/protocol/framing.h"

#include <charconv>

namespace tavrelin::http {

bool KeepAlive(const KeepAliveFacts& f) {
  if (f.request_says_close || f.answer_says_close || f.close_asked || f.body_left) return false;
  if (f.refused) return false;
  // HTTP/1.0 closes unless the client asked to keep the connection.
  if (!f.request_11 && !f.request_says_keep_alive) return false;
  // Only closing ends a body that has no length, or one that fell short of
  // its declared length (the client would wait for the rest).
  if (f.body_until_close || f.body_short) return false;
  return !f.send_failed && !f.request_body_broken;
}

After AfterExchange(const KeepAliveFacts& f) {
  if (KeepAlive(f)) return After::kKeep;
  if (f.send_failed) return After::kClose;
  bool unread = f.body_left || f.request_body_broken || f.refused || f.input_unread;
  return unread ? After::kLinger : After::kClose;
}

bool BodyAllowed(int status) {
  return !(status >= 100 && status < 200) && status != 204 && status != 304;
}

std::optional<uint64_t> DeclaredLength(std::string_view content_length) {
  uint64_t n = 0;
  const char* end = content_length.data() + content_length.size();
  auto res = std::from_chars(content_length.data(), end, n);
  if (content_length.empty() || res.ec != std::errc() || res.ptr != end) return std::nullopt;
  return n;
}

Framing DecideFraming(const FramingFacts& f) {
  Framing out;
  bool body_ok = BodyAllowed(f.status);
  std::optional<uint64_t> declared = f.declared;
  if (f.answer_has_te) {
    if (f.answer_chunked && f.request_11 && body_ok && !f.head_request) {
      out.body = Framing::Body::kChunked;
      out.omit_content_length = true;
      return out;
    }
    out.omit_transfer_encoding = true;
  }
  if (!body_ok) {
    out.omit_content_length = true;
    return out;
  }
  if (declared) {
    out.body = f.head_request ? Framing::Body::kNone : Framing::Body::kLength;
    return out;
  }
  if (f.ended) {
    // A HEAD answer tells the length only when the handler wrote the body.
    if (!f.head_request || f.held > 0) out.add_length = f.held;
    out.body = f.head_request ? Framing::Body::kNone : Framing::Body::kLength;
    return out;
  }
  if (f.head_request) return out;
  if (f.request_11) {
    out.body = Framing::Body::kChunked;
    out.add_chunked = true;
  } else {
    out.body = Framing::Body::kUntilClose;
  }
  return out;
}

std::string_view ConnectionField(bool request_11, bool keep_alive, bool answer_says_close) {
  if (!request_11) return keep_alive ? "keep-alive" : "";
  return !keep_alive && !answer_says_close ? "close" : "";
}

}  // namespace tavrelin::http
