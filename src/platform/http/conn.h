// Conn: one accepted connection. Between requests it holds only its socket;
// the server waits for it to become readable and then runs Serve on a
// worker, which reads what arrived and serves each complete request with
// blocking I/O. A small request body is gathered in the loop before the
// handler runs, and the rest of a file answer that the client does not take
// at once is sent from the loop as the socket becomes writable: neither
// holds a thread while the client dawdles.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "platform/http/conn_writer.h"
#include "platform/http/handler.h"

namespace tavrelin::http {

class Conn {
 public:
  // The server's limits on what a request may carry. kMaxHead is the
  // largest request head served; kMaxField the longest field name, and the
  // longest field value, in the head or in a trailer. A head over either
  // gets 431; a trailer over kMaxField fails the request body. (A value
  // folded over several lines, an obsolete form, is joined by the parser in
  // a buffer of 4 KiB; a longer one gets 431 too.)
  static constexpr size_t kMaxHead = 1 << 20;
  static constexpr size_t kMaxField = 64 << 10;
  // kGatheredBody is the largest request body (by its Content-Length) that
  // is read in whole before the handler runs.
  static constexpr size_t kGatheredBody = 64 << 10;

  // `peer` is the client's address as requests show it ("10.0.0.7:51234").
  Conn(boost::asio::ip::tcp::socket sock, std::string peer, const Handler& handler)
      : sock_(std::move(sock)), peer_(std::move(peer)), handler_(handler) {}
  ~Conn();
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  // kSend: wait until the socket is writable, then call Send.
  enum class Next { kWait, kClose, kLinger, kSend };
  // Serve runs on a worker once the socket is readable. kWait: wait until it
  // is readable again (a partial head is kept, an empty buffer is freed);
  // kClose: the connection is
  // done; kLinger: done, but the client may still be sending, so the server
  // ends its own side first and closes a little later (closing with unread
  // input would reset the connection and could destroy the answer in
  // flight).
  Next Serve();
  // Send goes on with the outbox once the socket is writable; when it is
  // empty, the connection goes on as after the request.
  Next Send();

  // ReleaseThreadBuffer frees the buffer and the memory for one exchange
  // that the calling thread keeps between connections; a thread that ran
  // Serve calls it before it ends.
  static void ReleaseThreadBuffer();

  boost::asio::ip::tcp::socket& socket() { return sock_; }

 private:
  // HeadState tells whether the buffer holds a whole request head.
  enum class HeadState { kPartial, kComplete, kTooLarge };
  HeadState ScanHead();
  // ServeBuffered serves every complete request in the buffer; kWait when
  // the connection needs more input.
  Next ServeBuffered();
  // ServeOne parses the head at the front of the buffer and serves it; it
  // returns kWait when the connection can carry another request.
  Next ServeOne();
  // Continue serves what the buffer holds once the socket has new input or
  // the outbox has gone out.
  Next Continue();
  // PeekGathered reads the head for the buffer size that completes its body
  // when the body is one to gather; 0 otherwise.
  size_t PeekGathered();
  template <typename F>
  Next Guarded(F step);

  boost::asio::ip::tcp::socket sock_;
  std::string peer_;
  const Handler& handler_;
  std::unique_ptr<boost::beast::flat_buffer> buf_;  // null while idle
  size_t scanned_ = 0;                              // bytes of the buffer known to hold no head end
  size_t head_end_ = 0;                             // where the head that ScanHead found ends
  size_t need_ = 0;                                 // buffer size that completes a gathered body
  bool gather_ended_ = false;                       // the input ended inside a gathered body
  bool large_head_ = false;                         // a long head was parsed (see ~Conn)
  Outbox out_;                                      // the rest of an answer, sent from the loop
  Next after_out_ = Next::kWait;                    // what comes once the outbox is out
};

}  // namespace tavrelin::http
