// BodyReader (see body_reader.h).
#include "platform/http/body_reader.h"

#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>

namespace tavrelin::http {

namespace beast = boost::beast;

BodyReader::BodyReader(boost::asio::ip::tcp::socket& sock, beast::flat_buffer& buf,
                       RequestParser& parser, bool expect_continue)
    : sock_(sock),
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

size_t BodyReader::ReadSome(char* buf, size_t cap, Error* err) {
  if (failed_) {
    *err = failed_;
    return 0;
  }
  if (done_ || cap == 0) return 0;
  if (expect_continue_ && !sent_continue_ && !committed_) {
    sent_continue_ = true;
    static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
    boost::system::error_code ec;
    boost::asio::write(sock_, boost::asio::buffer(kContinue, sizeof kContinue - 1), ec);
    if (ec) {
      broken_ = true;
      failed_ = Error(ec.message());
      *err = failed_;
      return 0;
    }
  }
  for (;;) {
    parser_.ReceiveInto(buf, cap);
    boost::system::error_code ec;
    size_t unbounded = buf_.max_size();
    buf_.max_size(kMaxFraming);
    beast::http::read_some(sock_, buf_, parser_, ec);
    buf_.max_size(unbounded);
    size_t got = parser_.Received();
    parser_.ReceiveInto(nullptr, 0);
    if (ec == beast::http::error::need_buffer) ec = {};
    if (parser_.is_done()) done_ = true;
    if (ec) {
      broken_ = true;
      if (ec == beast::http::error::end_of_stream || ec == beast::http::error::partial_message ||
          ec == boost::asio::error::eof) {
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
