// ConnWriter: the response writer of one exchange on a connection. The
// first 2048 body bytes are held back: an answer that ends within them gets
// a Content-Length, a longer one is sent chunked (HTTP/1.1) or delimited by
// closing the connection (HTTP/1.0). A missing Content-Type is sniffed from
// the first bytes. Every send waits for the client as long as it takes,
// parking the exchange (peer_io.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/buffer.hpp>

#include "platform/http/handler.h"
#include "platform/http/protocol/framing.h"
#include "platform/http/server/body_reader.h"
#include "platform/http/server/peer_io.h"

namespace tavrelin::http {

// ReplyMemory is the memory an answer's head takes: the handler's header
// map, the map sent, and the head's text. The connection lends the writer
// one that its thread keeps, so that exchange after exchange reuses it.
struct ReplyMemory {
  Header header;
  Header sent;
  std::string head;

  size_t Capacity() const { return header.Capacity() + sent.Capacity() + head.capacity(); }
};

// KeepAliveJudge is the connection's side of an answer: BeforeHead is asked
// once, when the head is about to go out, with the facts in hand; it
// tells whether the connection goes on, and may drop an unread request
// body to keep it (or set body_left).
class KeepAliveJudge {
 public:
  virtual bool BeforeHead(KeepAliveFacts& facts) = 0;

 protected:
  ~KeepAliveJudge() = default;
};

class ConnWriter : public ResponseWriter {
 public:
  // kHoldBack is how many body bytes wait for the handler to end before the
  // answer is committed to chunked framing.
  static constexpr size_t kHoldBack = 2048;
  // kDiscardLimit is how much unread request body the server reads and drops
  // to keep the connection; a longer body closes it.
  static constexpr uint64_t kDiscardLimit = 256 << 10;
  // kCopiedFile is the largest file region that WriteFile copies rather
  // than hands to the system.
  static constexpr uint64_t kCopiedFile = 16 << 10;
  // kFirstHead is the room made for the head's text when it has less.
  static constexpr size_t kFirstHead = 512;

  // The writer empties `mem` and uses it until it is destroyed; `judge`
  // settles the connection before the head.
  ConnWriter(PeerIo& io, const Request& req, BodyReader& body, ReplyMemory& mem,
             KeepAliveJudge& judge);
  ~ConnWriter() override = default;
  ConnWriter(const ConnWriter&) = delete;
  ConnWriter& operator=(const ConnWriter&) = delete;

  Header& header() override;
  void WriteHeader(int status) override;
  Error Write(std::string_view data) override;
  Error WriteFile(int fd, uint64_t offset, uint64_t length) override;
  void CloseAfterReply() override { keep_.close_asked = true; }
  bool Written() const override { return wrote_header_; }
  // HeadSent tells whether the answer's head has gone out (or begun to).
  bool HeadSent() const { return head_sent_; }

  // Finish completes the answer once the handler has returned; the facts
  // it returns decide whether the connection goes on.
  const KeepAliveFacts& Finish();

 private:
  // BeginAnswer settles the answer when its head is about to go out: the
  // facts of the request and the handler's fields, the framing, and the
  // connection's verdict; it returns the head. `more` is body data beyond
  // the held-back bytes (for sniffing), `final` tells that the handler has
  // ended.
  std::string_view BeginAnswer(std::string_view more, bool final);
  // Head writes the status line and headers into head_, and nothing else.
  std::string_view Head(const Framing& framing, bool keep_alive, std::string_view more);
  // GatherFacts notes what the request and the handler's fields say about
  // the connection.
  void GatherFacts();
  // Settle decides the framing from the facts in hand.
  Framing Settle(bool final);
  // ContentType is the sniffed type of a body that has none, or "".
  std::string ContentType(std::string_view more) const;
  // SendSmallFile sends a small file region copied after the head; false
  // when the file does not hold it.
  bool SendSmallFile(std::string_view head, int fd, uint64_t offset, uint64_t length, Error* err);
  // SendBody sends the held-back bytes and `data` with the answer's framing,
  // after `head` (which may be empty).
  // `more` tells that a file follows at once.
  Error SendBody(std::string_view head, std::string_view data, bool last, bool more = false);
  // Send writes `n` (at most six) buffers whole, or fails.
  Error Send(const boost::asio::const_buffer* bufs, size_t n, bool more = false);
  Error Failed(Error err);
  bool BodyAllowed() const;

  PeerIo& io_;
  const Request& req_;
  BodyReader& body_;
  KeepAliveJudge& judge_;
  Header& header_;       // the handler's map until the status is written
  Header& sent_;         // the answer's fields from then on
  std::string& head_;    // the head's text, then a small file region after it
  KeepAliveFacts keep_;  // what decides whether the connection goes on
  std::string held_;
  std::optional<uint64_t> declared_;
  uint64_t written_ = 0;
  Error failed_;
  int status_ = 0;
  bool wrote_header_ = false;
  bool head_sent_ = false;
  bool chunked_ = false;
  bool header_copied_ = false;  // header_ holds a copy of sent_
  bool bad_length_ = false;     // the handler's Content-Length is not sent
  bool is_head_;
};

// WriteServerError answers a request that never reached a handler:
// "HTTP/1.1 <status> <text>", a plain-text type, "Connection: close", the
// Date and `body` (e.g. "400 Bad Request").
void WriteServerError(PeerIo& io, int status, std::string_view body);
// ServerError is that answer's text.
std::string ServerError(int status, std::string_view body);

}  // namespace tavrelin::http
