// BodyReader: the request body of one exchange as a pull stream over the
// connection. Content-Length and chunked framing are undone by the parser;
// bytes that follow the body stay in the connection's buffer for the next
// request. Waiting for the client's bytes (or to send "100 Continue")
// parks the exchange (peer_io.h).
#pragma once

#include <cstdint>

#include <boost/beast/core/flat_buffer.hpp>

#include "platform/http/handler.h"
#include "platform/http/server/peer_io.h"
#include "platform/http/server/request_parser.h"

namespace tavrelin::http {

class BodyReader : public Body {
 public:
  // kMaxFraming bounds the input held at once while the body is read: a
  // chunk line or a trailer longer than that fails the body rather than
  // grow the buffer without end.
  static constexpr size_t kMaxFraming = 1 << 20;

  // `parser` has parsed the head; `expect_continue` is true when the client
  // waits for "100 Continue" before it sends the body.
  BodyReader(PeerIo& io, boost::beast::flat_buffer& buf, RequestParser& parser,
             bool expect_continue);

  size_t Read(char* buf, size_t cap, Error* err) override;

  // AwaitingContinue tells whether the client was promised nothing yet and
  // may still be holding the body back.
  bool AwaitingContinue() const { return expect_continue_ && !sent_continue_ && !done_; }
  // NoMoreContinue is called once the answer's head is on its way: a
  // "100 Continue" must not follow it.
  void NoMoreContinue() { committed_ = true; }
  // Discard reads and drops the rest of the body; true when it ended within
  // `limit` bytes. The body reads as closed afterwards.
  bool Discard(uint64_t limit);
  // Clean tells whether the body ended well, so the connection can go on.
  bool Clean() const { return done_ && !broken_; }

 private:
  size_t ReadSome(char* buf, size_t cap, Error* err);
  // Step parses what the buffer holds, reading more when the parser needs
  // it; the body bytes land where the parser was told (ReceiveInto).
  boost::system::error_code Step();
  Error SendContinue();
  void Fail(const boost::system::error_code& ec);

  PeerIo& io_;
  boost::beast::flat_buffer& buf_;
  RequestParser& parser_;
  Error failed_;
  bool expect_continue_;
  bool sent_continue_ = false;
  bool committed_ = false;
  bool done_;
  bool broken_ = false;
  bool closed_ = false;
};

}  // namespace tavrelin::http
