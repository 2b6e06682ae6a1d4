// BodyReader (see body_reader.h).
#include "platform/http/server/body_reader.h"

#include <algorithm>

#include <boost/beast/http/error.hpp>

namespace tavrelin::http {

namespace beast = boost::beast;
namespace asio = boost::asio;

namespace {

// kReadSize is how much room each read of the body offers.
constexpr size_t kReadSize = 16 << 10;

}  // namespace

BodyReader::BodyReader(PeerIo& io, beast::flat_buffer& buf, RequestParser& parser,
                       bool expect_continue)
    : io_(io),
      buf_(buf),
      parser_(parser),
      expect_continue_(expect_continue),
      done_(parser.is_done()) {}

size_t BodyReader::Read(char* buf, size_t cap, Error* err) {
  *err = Error();
  if (closed_) {
    *err = Error("http: invalid Read on closed Body");
    return 0;
  }
  return ReadSome(buf, cap, err);
}

Error BodyReader::SendContinue() {
  sent_continue_ = true;
  static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
  boost::system::error_code ec;
  io_.Write(asio::buffer(kContinue, sizeof kContinue - 1), ec);
  if (!ec) return Error();
  broken_ = true;
  failed_ = Error(ec.message());
  return failed_;
}

boost::system::error_code BodyReader::Step() {
  boost::system::error_code ec;
  if (buf_.size() > 0) {
    size_t used = parser_.put(buf_.data(), ec);
    buf_.consume(used);
    if (ec != beast::http::error::need_more) return ec;
    ec = {};
    if (used > 0) return ec;
  }
  if (buf_.size() >= kMaxFraming) return beast::http::error::buffer_overflow;
  size_t n = io_.Read(buf_.prepare(std::min(kReadSize, kMaxFraming - buf_.size())), ec);
  buf_.commit(n);
  if (ec == asio::error::eof) {
    ec = {};
    parser_.put_eof(ec);
    if (!ec) ec = beast::http::error::end_of_stream;
  }
  return ec;
}

void BodyReader::Fail(const boost::system::error_code& ec) {
  broken_ = true;
  if (ec == beast::http::error::end_of_stream || ec == beast::http::error::partial_message ||
      ec == asio::error::eof) {
    failed_ = Error("unexpected EOF");
  } else if (ec == beast::http::error::buffer_overflow) {
    failed_ = Error("http: malformed request body: chunk line or trailer too long");
  } else if (ec == beast::http::error::header_limit) {
    failed_ = Error("http: malformed request body: trailer field too large");
  } else if (ec.category() ==
             beast::http::make_error_code(beast::http::error::bad_chunk).category()) {
    failed_ = Error("http: malformed request body: " + ec.message());
  } else {
    failed_ = Error(ec.message());
  }
}

size_t BodyReader::ReadSome(char* buf, size_t cap, Error* err) {
  if (failed_) {
    *err = failed_;
    return 0;
  }
  if (done_ || cap == 0) return 0;
  if (expect_continue_ && !sent_continue_ && !committed_) {
    if ((*err = SendContinue())) return 0;
  }
  for (;;) {
    parser_.ReceiveInto(buf, cap);
    boost::system::error_code ec = Step();
    size_t got = parser_.Received();
    parser_.ReceiveInto(nullptr, 0);
    if (ec == beast::http::error::need_buffer) ec = {};
    if (parser_.is_done()) done_ = true;
    if (ec) {
      Fail(ec);
      if (got > 0) return got;  // the failure is reported by the next call
      *err = failed_;
      return 0;
    }
    if (got > 0 || done_) return got;
  }
}

bool BodyReader::Discard(uint64_t limit) {
  if (closed_) return done_ && !broken_;
  closed_ = true;
  if (done_) return !broken_;
  if (auto left = parser_.content_length_remaining(); left && *left > limit) return false;
  char scratch[8192];
  uint64_t total = 0;
  while (!done_ && !failed_) {
    Error err;
    size_t n = ReadSome(scratch, sizeof scratch, &err);
    total += n;
    if (total > limit) return false;
  }
  return done_ && !broken_;
}

}  // namespace tavrelin::http
