// Conn (see conn.h).
#include "platform/http/conn.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include <boost/asio/write.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>

#include "platform/http/body_reader.h"
#include "platform/http/conn_writer.h"
#include "platform/http/head_verdict.h"
#include "platform/http/request_target.h"
#include "platform/http/socket_os.h"
#include "platform/log/log.h"

namespace tavrelin::http {

namespace beast = boost::beast;

namespace {

constexpr size_t kReadSize = 4096;
// kLargeHead is the head size from which the memory that parsing it took is
// handed back to the system when the connection ends.
constexpr size_t kLargeHead = 64 << 10;
// kSpareMax is the largest buffer kept for reuse.
constexpr size_t kSpareMax = 16 << 10;

// spare is this thread's buffer between two connections: a busy thread
// serves connection after connection with the same memory, and idle
// connections hold none. It is a plain pointer that the thread frees itself
// (ReleaseThreadBuffer): with mingw-w64's emulated thread-local storage, a
// thread-local object with a destructor corrupts the heap when its thread
// ends.
thread_local beast::flat_buffer* spare = nullptr;

std::unique_ptr<beast::flat_buffer> TakeBuffer() {
  std::unique_ptr<beast::flat_buffer> buf(spare);
  spare = nullptr;
  if (!buf) buf = std::make_unique<beast::flat_buffer>();
  return buf;
}

void GiveBuffer(std::unique_ptr<beast::flat_buffer> buf) {
  if (!spare && buf->capacity() <= kSpareMax) {
    buf->clear();
    spare = buf.release();
  }
}

// Exchange is the memory that serving one request takes beyond the
// connection's buffer: the request and the answer's head.
struct Exchange {
  Request req;
  ReplyMemory reply;

  size_t Capacity() const {
    return req.method.capacity() + req.target.capacity() + req.path.capacity() +
           req.raw_path.capacity() + req.raw_query.capacity() + req.remote_addr.capacity() +
           req.header.Capacity() + reply.Capacity();
  }
};

// kExchangeMax is the most memory an exchange may hold to be kept.
constexpr size_t kExchangeMax = 32 << 10;

// spare_exchange is this thread's exchange between requests, kept as the
// buffer is (see spare).
thread_local Exchange* spare_exchange = nullptr;

// ExchangeLease lends the thread's exchange to one request, its request
// emptied, and takes it back when the request is done.
class ExchangeLease {
 public:
  ExchangeLease() : ex_(spare_exchange) {
    spare_exchange = nullptr;
    if (!ex_) {
      ex_ = std::make_unique<Exchange>();
      return;
    }
    // Every field of the request starts over (the strings keep their memory).
    Request& r = ex_->req;
    r.method.clear();
    r.target.clear();
    r.path.clear();
    r.raw_path.clear();
    r.raw_query.clear();
    r.has_query = false;
    r.proto_major = 1;
    r.proto_minor = 1;
    r.header.Clear();
    r.remote_addr.clear();
    r.body = nullptr;
  }
  ~ExchangeLease() {
    if (!spare_exchange && ex_->Capacity() <= kExchangeMax) spare_exchange = ex_.release();
  }
  ExchangeLease(const ExchangeLease&) = delete;
  ExchangeLease& operator=(const ExchangeLease&) = delete;

  Request& req() { return ex_->req; }
  ReplyMemory& reply() { return ex_->reply; }

 private:
  std::unique_ptr<Exchange> ex_;
};

// kPeekHead is the head size from which a head is first read for its body's
// length alone: a long head whose small body is still on its way is then
// kept as bytes, not as the fields it would make.
constexpr size_t kPeekHead = 16 << 10;

// HeadPeek reads a request head for what gathering its body needs (the
// body's length, whether the client waits for "100 Continue") and keeps
// nothing else.
class HeadPeek : public beast::http::basic_parser<true> {
 public:
  bool expect_continue = false;
  int version = 0;

 private:
  void on_request_impl(beast::http::verb, beast::string_view, beast::string_view, int v,
                       beast::error_code&) override {
    version = v;
  }
  void on_response_impl(int, beast::string_view, int, beast::error_code&) override {}
  void on_field_impl(beast::http::field f, beast::string_view, beast::string_view value,
                     beast::error_code&) override {
    if (f == beast::http::field::expect && HasToken(value, "100-continue")) expect_continue = true;
  }
  void on_header_impl(beast::error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>&, beast::error_code&) override {}
  size_t on_body_impl(beast::string_view b, beast::error_code&) override { return b.size(); }
  void on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code&) override {}
  size_t on_chunk_body_impl(std::uint64_t, beast::string_view b, beast::error_code&) override {
    return b.size();
  }
  void on_finish_impl(beast::error_code&) override {}
};

// ServeOptionsStar answers "OPTIONS *" for the server as a whole.
void ServeOptionsStar(ResponseWriter& w, Request&) {
  w.header().Set("Content-Length", "0");
  w.WriteHeader(200);
}

}  // namespace

void Conn::ReleaseThreadBuffer() {
  delete spare;
  spare = nullptr;
  delete spare_exchange;
  spare_exchange = nullptr;
}

Conn::~Conn() {
  if (out_.fd >= 0) CloseFile(out_.fd);
  // A buffer that grew for a long head, whole or not, was built from
  // blocks that the allocator would keep.
  if (large_head_ || (buf_ && buf_->capacity() > kLargeHead)) {
    buf_.reset();
    ReleaseFreeMemory();
  }
}

// Serve and Send end the connection alone whatever goes wrong with it.
template <typename F>
Conn::Next Conn::Guarded(F step) {
  try {
    return step();
  } catch (const std::exception& e) {
    log::Print("http: serving " + peer_ + ": " + e.what());
  } catch (...) {
    log::Print("http: serving " + peer_ + ": unknown failure");
  }
  return Next::kLinger;
}

Conn::Next Conn::Serve() {
  return Guarded([this] {
    if (!buf_) buf_ = TakeBuffer();
    size_t want = kReadSize;
    if (need_ > buf_->size()) want = std::clamp(need_ - buf_->size(), kReadSize, kGatheredBody);
    boost::system::error_code ec;
    size_t n = sock_.read_some(buf_->prepare(want), ec);
    if (ec || n == 0) {
      // The client went away inside a body being gathered: the handler sees
      // the body end early, as it would have while reading it; but a long
      // head is not made into fields for an answer no one may read.
      if (need_ == 0 || large_head_) return Next::kClose;
      need_ = 0;
      gather_ended_ = true;
      return Continue();
    }
    buf_->commit(n);
    if (need_ > buf_->size()) return Next::kWait;
    need_ = 0;
    return Continue();
  });
}

Conn::Next Conn::Continue() {
  Next next = ServeBuffered();
  if (next == Next::kWait && buf_->size() == 0) GiveBuffer(std::move(buf_));
  return next;
}

Conn::Next Conn::Send() {
  return Guarded([this] {
    while (out_.length > 0) {
      Error err;
      size_t n = SendFileSome(sock_, out_.fd, out_.offset, out_.length, &err);
      if (err) return Next::kClose;
      if (n == 0) return Next::kSend;
      out_.offset += n;
      out_.length -= n;
    }
    CloseFile(out_.fd);
    out_.fd = -1;
    if (!out_.tail.empty()) {
      boost::system::error_code ec;
      boost::asio::write(sock_, boost::asio::buffer(out_.tail), ec);
      out_.tail.clear();
      if (ec) return Next::kClose;
    }
    if (after_out_ == Next::kWait) return Continue();
    boost::system::error_code ec;
    if (after_out_ == Next::kClose && (buf_->size() > 0 || sock_.available(ec) > 0)) {
      return Next::kLinger;
    }
    return after_out_;
  });
}

Conn::Next Conn::ServeBuffered() {
  for (;;) {
    // Empty lines before a request line are skipped: some clients send one
    // after a request body.
    const char* p = static_cast<const char*>(buf_->data().data());
    size_t blank = 0;
    while (blank < buf_->size() && (p[blank] == '\r' || p[blank] == '\n')) ++blank;
    if (blank > 0) {
      buf_->consume(blank);
      scanned_ = scanned_ > blank ? scanned_ - blank : 0;
    }
    switch (ScanHead()) {
      case HeadState::kPartial:
        return Next::kWait;
      case HeadState::kTooLarge:
        WriteServerError(sock_, 431, "431 Request Header Fields Too Large");
        return Next::kLinger;
      case HeadState::kComplete:
        break;
    }
    scanned_ = 0;
    Next next = ServeOne();
    if (next == Next::kSend) return next;
    if (next != Next::kWait) {
      // Requests still on their way would turn the close into a reset.
      boost::system::error_code ec;
      if (next == Next::kClose && (buf_->size() > 0 || sock_.available(ec) > 0)) {
        return Next::kLinger;
      }
      return next;
    }
    if (buf_->size() == 0 || need_ > buf_->size()) return Next::kWait;
  }
}

Conn::HeadState Conn::ScanHead() {
  const char* p = static_cast<const char*>(buf_->data().data());
  size_t size = buf_->size();
  // Resume a little before the end of the last scan: the "\r\n\r\n" may
  // straddle two reads.
  size_t i = scanned_ > 3 ? scanned_ - 3 : 0;
  for (; i < size; ++i) {
    const void* lf = std::memchr(p + i, '\n', size - i);
    if (!lf) break;
    i = static_cast<size_t>(static_cast<const char*>(lf) - p);
    // A head ends with an empty line; a bare LF is left to the parser, which
    // rejects it.
    if (i == 0 || p[i - 1] != '\r') {
      head_end_ = 0;
      return HeadState::kComplete;
    }
    if (i >= 3 && p[i - 2] == '\n' && p[i - 3] == '\r') {
      head_end_ = i + 1;
      return i + 1 > kMaxHead ? HeadState::kTooLarge : HeadState::kComplete;
    }
  }
  scanned_ = size;
  return size > kMaxHead ? HeadState::kTooLarge : HeadState::kPartial;
}

size_t Conn::PeekGathered() {
  HeadPeek peek;
  peek.header_limit(static_cast<uint32_t>(kMaxHead));
  peek.body_limit(boost::none);
  boost::system::error_code ec;
  size_t used = peek.put(buf_->data(), ec);
  // A faulty head is answered by the full parse.
  if (ec || !peek.is_header_done() || (peek.version >= 11 && peek.expect_continue)) return 0;
  auto length = peek.content_length();
  if (!length || *length > kGatheredBody) return 0;
  return used + static_cast<size_t>(*length);
}

Conn::Next Conn::ServeOne() {
  if (head_end_ > kPeekHead && !gather_ended_) {
    if (size_t whole = PeekGathered(); whole > buf_->size()) {
      need_ = whole;
      large_head_ = true;
      return Next::kWait;
    }
  }
  ExchangeLease exchange;
  Request& req = exchange.req();
  RequestParser parser(req, kMaxField);
  parser.header_limit(static_cast<uint32_t>(kMaxHead));
  parser.body_limit(boost::none);
  boost::system::error_code ec;
  size_t used = 0;
  try {
    used = parser.put(buf_->data(), ec);
  } catch (const std::exception& e) {
    log::Print("http: reading a request from " + peer_ + ": " + e.what());
    ec = beast::http::error::bad_value;
  }
  if (ec == beast::http::error::header_limit) {
    WriteServerError(sock_, 431, "431 Request Header Fields Too Large");
    return Next::kLinger;
  }
  if (ec || !parser.is_header_done()) {
    WriteServerError(sock_, 400, "400 Bad Request");
    return Next::kLinger;
  }

  bool target_ok = SplitTarget(&req);
  HeadVerdict verdict = JudgeHead(req, target_ok);
  if (verdict.status != 0) {
    WriteServerError(sock_, verdict.status, verdict.message);
    return Next::kLinger;
  }
  req.remote_addr = peer_;
  bool expect_continue = verdict.expect_continue;
  // A small body is gathered before the handler runs, so that a client that
  // stalls in it holds no thread (one that waits for "100 Continue" sends
  // nothing before the handler reads).
  if (auto length = parser.content_length(); length && *length <= kGatheredBody &&
                                             !expect_continue && !gather_ended_ &&
                                             used + *length > buf_->size()) {
    need_ = used + static_cast<size_t>(*length);
    if (used > kLargeHead) large_head_ = true;
    return Next::kWait;
  }
  if (used > kLargeHead) large_head_ = true;
  buf_->consume(used);
  BodyReader body(sock_, *buf_, parser, expect_continue);
  req.body = &body;
  ConnWriter w(sock_, req, body, exchange.reply());
  if (verdict.close_after) w.CloseAfterReply();
  try {
    if (req.method == "OPTIONS" && req.target == "*") {
      ServeOptionsStar(w, req);
    } else {
      handler_(w, req);
    }
  } catch (const std::exception& e) {
    log::Print("http: panic serving " + req.remote_addr + ": " + e.what());
    return Next::kLinger;
  } catch (...) {
    log::Print("http: panic serving " + req.remote_addr);
    return Next::kLinger;
  }
  Next after = w.Finish() ? Next::kWait : body.Clean() ? Next::kClose : Next::kLinger;
  if (w.TakeOutbox(&out_)) {
    after_out_ = after;
    return Next::kSend;
  }
  return after;
}

}  // namespace tavrelin::http
