// Conn (see conn.h). Run is the connection in the order it happens; the
// rest of the file is its steps and the loop's side of it.
#include "platform/http/server/conn.h"

#include <cstring>
#include <exception>
#include <string>

#include <boost/asio/bind_allocator.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/http/error.hpp>

#include "platform/http/protocol/request_target.h"
#include "platform/http/server/body_reader.h"
#include "platform/http/server/conn_writer.h"
#include "platform/http/server/socket_os.h"
#include "platform/http/server/thread_spares.h"
#include "platform/log/log.h"
#include "platform/process/memory.h"

namespace tavrelin::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
using wait_type = asio::ip::tcp::socket::wait_type;

namespace {

constexpr size_t kReadSize = 4096;
// kLargeHead is the head size from which the memory that parsing it took is
// handed back to the system when the connection ends.
constexpr size_t kLargeHead = 64 << 10;
// kSpareMax is the largest buffer kept for reuse.
constexpr size_t kSpareMax = 16 << 10;
// kExchangeMax is the most memory an exchange may hold to be kept.
constexpr size_t kExchangeMax = 32 << 10;
// kGivenUp marks an idle connection that was closed for a new one.
constexpr int64_t kGivenUp = -2;

int64_t SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// kLingerTime is how long a connection that ends with unread input stays
// half-closed, so that the client reads the answer before the reset.
constexpr std::chrono::milliseconds kLingerTime(500);

std::unique_ptr<beast::flat_buffer> TakeBuffer() {
  std::unique_ptr<beast::flat_buffer> buf = TakeSpareBuffer();
  return buf ? std::move(buf) : std::make_unique<beast::flat_buffer>();
}

void GiveBuffer(std::unique_ptr<beast::flat_buffer> buf) {
  if (buf->capacity() > kSpareMax) return;
  buf->clear();
  GiveSpareBuffer(std::move(buf));
}

std::unique_ptr<fiber::Fiber> TakeFiber() {
  std::unique_ptr<fiber::Fiber> f = TakeSpareFiber();
  if (f) return f;
  Error err;
  f = Conn::make_fiber(Conn::kStackSize, &err);
  if (!f) log::Print("http: " + err.text());
  return f;
}

// ExactAllocator gives the wait of a connection memory of the wait's own
// size. Asio would reuse a block that another operation left on the thread,
// often a larger one, and an idle connection holds its wait for as long as
// it stays idle.
template <typename T>
struct ExactAllocator {
  using value_type = T;
  ExactAllocator() = default;
  template <typename U>
  ExactAllocator(const ExactAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
  void deallocate(T* p, size_t) { ::operator delete(p); }
  template <typename U>
  bool operator==(const ExactAllocator<U>&) const {
    return true;
  }
  template <typename U>
  bool operator!=(const ExactAllocator<U>&) const {
    return false;
  }
};

// ServeOptionsStar answers "OPTIONS *" for the server as a whole.
void ServeOptionsStar(ResponseWriter& w, Request&) {
  w.header().Set("Content-Length", "0");
  w.WriteHeader(200);
}

}  // namespace

// ExchangeLease lends the thread's exchange to one request, the request
// emptied, and gives it back to the thread it ends on.
class Conn::ExchangeLease {
 public:
  ExchangeLease() : ex_(TakeSpareExchange()) {
    if (!ex_) ex_ = std::make_unique<Exchange>();
    ex_->req.Reset();
  }
  ~ExchangeLease() {
    if (ex_->Capacity() <= kExchangeMax) GiveSpareExchange(std::move(ex_));
  }
  ExchangeLease(const ExchangeLease&) = delete;
  ExchangeLease& operator=(const ExchangeLease&) = delete;

  Request& req() { return ex_->req; }
  ReplyMemory& reply() { return ex_->reply; }

 private:
  std::unique_ptr<Exchange> ex_;
};

Conn::Conn(asio::ip::tcp::socket sock, std::string peer, ConnHost& host)
    : sock_(std::move(sock)),
      peer_(std::move(peer)),
      host_(host),
      io_(sock_, parking_),
      idle_since_(SteadyNow()) {}

bool Conn::GiveUpIdle(int64_t since) {
  if (since < 0 || !idle_since_.compare_exchange_strong(since, kGivenUp)) return false;
  // The shutdown wakes the connection's wait, and it ends itself there.
  boost::system::error_code ignored;
  sock_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  return true;
}

Conn::~Conn() {
  // Run ends every claim; one left by a run that never ended goes here.
  if (claimed_ > HeadBudget::kSmall && host_.head_budget()) host_.head_budget()->Hold(this, 0);
  DropBuffer();
  if (large_head_) process::ReleaseFreeMemorySoon();
}

void Conn::DropBuffer() {
  // A buffer that grew for a long head, whole or not, was built from
  // blocks that the allocator would keep.
  if (buf_ && buf_->capacity() > kLargeHead) large_head_ = true;
  buf_.reset();
}

void Conn::ReleaseThreadBuffer() {
  ReleaseSpares();
  fiber::ReleaseThread();
}

After Conn::Run() {
  if (!buf_) buf_ = TakeBuffer();
  // A cut that came as the last run gave up its claim (and found the
  // connection going idle) is for that run alone: no claim is held now, so
  // no cut can come until the next one.
  parking_.cut.store(false);
  // Whichever way Run ends, the connection's claim on the head budget ends.
  struct Unclaim {
    Conn* c;
    ~Unclaim() { c->Claim(0); }
  } unclaim{this};
  for (;;) {
    // 1. The head, whole in the buffer (waiting for the rest of it).
    switch (ReadHead()) {
      case HeadState::kNone:
        return After::kKeep;
      case HeadState::kGone:
        return After::kClose;
      case HeadState::kTooLarge:
      case HeadState::kOverBudget:
        return Refuse(431, "431 Request Header Fields Too Large");
      case HeadState::kComplete:
        break;
    }
    // 2. Parsed once into the exchange's request, and judged. The fields
    // of a long head stay claimed while the exchange lasts.
    ExchangeLease ex;
    Request& req = ex.req();
    RequestParser parser(req, kMaxField);
    HeadVerdict verdict = ParseHead(parser, req);
    if (verdict.status != 0) return Refuse(verdict.status, verdict.message);
    if (!Claim(buf_->capacity() + req.Capacity())) {
      return Refuse(431, "431 Request Header Fields Too Large");
    }
    // 3. The handler, with the body as a stream and the writer. The
    // connection's fate is decided here alone: before the answer's head
    // (which names it), where a body the handler left unread is dropped to
    // keep the connection, or left and the connection closed; and once the
    // answer is complete.
    BodyReader body(io_, *buf_, parser, verdict.expect_continue);
    struct Judge final : KeepAliveJudge {
      Conn& c;
      BodyReader& body;
      Judge(Conn& conn, BodyReader& b) : c(conn), body(b) {}
      bool BeforeHead(KeepAliveFacts& f) override {
        if (KeepAlive(f) && (body.AwaitingContinue() || !body.Discard(ConnWriter::kDiscardLimit))) {
          f.body_left = true;
        }
        return KeepAlive(f);
      }
      After AfterAnswer(KeepAliveFacts& f) {
        if (!KeepAlive(f)) f.input_unread = c.buf_->size() > 0 || c.io_.Available() > 0;
        return AfterExchange(f);
      }
    } judge(*this, body);
    req.body = &body;
    ConnWriter w(io_, req, body, ex.reply(), judge);
    if (verdict.close_after) w.CloseAfterReply();
    bool handled = RunHandler(w, req);
    // A head cut while its exchange waited is refused, unless an answer
    // has begun: then the connection just closes.
    if (WasCut()) {
      return w.HeadSent() ? After::kClose : Refuse(431, "431 Request Header Fields Too Large");
    }
    // 4. The answer finished, and what becomes of the connection.
    KeepAliveFacts facts = handled ? w.Finish() : KeepAliveFacts();
    facts.refused = !handled;
    After after = judge.AfterAnswer(facts);
    if (!Claim(0) && after == After::kKeep) after = After::kClose;
    if (after != After::kKeep || buf_->size() == 0) return after;
  }
}

bool Conn::Claim(size_t bytes) {
  if (WasCut()) return false;
  // Most heads are never counted: nothing to tell the budget.
  if (bytes == claimed_ || (claimed_ <= HeadBudget::kSmall && bytes <= HeadBudget::kSmall)) {
    return true;
  }
  HeadBudget* budget = host_.head_budget();
  if (!budget) return true;
  claimed_ = bytes;
  if (budget->Hold(this, bytes)) return true;
  claimed_ = 0;
  parking_.cut.store(true);
  return false;
}

void Conn::Cut() {
  // Under the budget's lock, from the thread of the head that grew: the
  // connection is alive (its claim ends before its socket closes). The
  // exchange fails its next wait; a wait already queued is cancelled, which
  // resumes it at once.
  parking_.cut.store(true);
  boost::system::error_code ignored;
  sock_.cancel(ignored);
}

Conn::HeadState Conn::ReadHead() {
  for (;;) {
    SkipBlankLines();
    HeadState state = ScanHead();
    if (state != HeadState::kNone) return state;
    // Nothing buffered: the connection is between requests, and waits
    // without a fiber for the next one. A part of a head: wait for the rest.
    boost::system::error_code ec;
    asio::mutable_buffer room = buf_->prepare(kReadSize);
    // A head that grows past kSmall claims its buffer from the budget.
    if (!Claim(buf_->capacity())) return HeadState::kOverBudget;
    size_t n = buf_->size() == 0 ? io_.ReadNow(room, ec) : io_.Read(room, ec);
    if (WasCut()) return HeadState::kOverBudget;
    if (ec == asio::error::would_block) return HeadState::kNone;
    if (ec || n == 0) return HeadState::kGone;
    buf_->commit(n);
  }
}

void Conn::SkipBlankLines() {
  // Empty lines before a request line are skipped: some clients send one
  // after a request body.
  const char* p = static_cast<const char*>(buf_->data().data());
  size_t blank = 0;
  while (blank < buf_->size() && (p[blank] == '\r' || p[blank] == '\n')) ++blank;
  if (blank == 0) return;
  buf_->consume(blank);
  scanned_ = scanned_ > blank ? scanned_ - blank : 0;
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
    bool bare = i == 0 || p[i - 1] != '\r';
    if (bare || (i >= 3 && p[i - 2] == '\n' && p[i - 3] == '\r')) {
      scanned_ = 0;
      return !bare && i + 1 > kMaxHead ? HeadState::kTooLarge : HeadState::kComplete;
    }
  }
  scanned_ = size;
  return size > kMaxHead ? HeadState::kTooLarge : HeadState::kNone;
}

HeadVerdict Conn::ParseHead(RequestParser& parser, Request& req) {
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
  HeadVerdict refused;
  if (ec == beast::http::error::header_limit) {
    refused.status = 431;
    refused.message = "431 Request Header Fields Too Large";
    return refused;
  }
  if (ec || !parser.is_header_done()) {
    refused.status = 400;
    refused.message = "400 Bad Request";
    return refused;
  }
  buf_->consume(used);
  if (used > kLargeHead) {
    // A long head may wait for its body: it keeps only its fields.
    large_head_ = true;
    buf_->shrink_to_fit();
    req.header.ShrinkToFit();
  }
  req.remote_addr = peer_;
  bool target_ok = SplitTarget(&req);
  return JudgeHead(req, target_ok);
}

bool Conn::RunHandler(ResponseWriter& w, Request& req) {
  try {
    if (req.method == "OPTIONS" && req.target == "*") {
      ServeOptionsStar(w, req);
    } else {
      host_.handler()(w, req);
    }
    return true;
  } catch (const std::exception& e) {
    log::Print("http: panic serving " + req.remote_addr + ": " + e.what());
  } catch (...) {
    log::Print("http: panic serving " + req.remote_addr);
  }
  return false;
}

After Conn::Refuse(int status, std::string_view message) {
  WriteServerError(io_, status, message);
  KeepAliveFacts facts;
  facts.refused = true;
  return AfterExchange(facts);
}

// The loop's side.

// The loop that accepted the connection is not the one it lives on, which
// may be running already.
void Conn::Start() { WaitInLoop(wait_type::wait_read, true); }

void Conn::WaitInLoop(wait_type what, bool recheck) {
  auto arm = [this, what] {
    sock_.async_wait(what,
                     asio::bind_allocator(ExactAllocator<void>(),
                                          [this](boost::system::error_code ec) { Wake(ec); }));
    // Cut between the exchange's last look and the wait: it is woken now.
    if (parking_.cut.load()) {
      boost::system::error_code ignored;
      sock_.cancel(ignored);
    }
  };
  if (!recheck) {
    arm();
    return;
  }
  // The loop hears of a socket's readiness once, when it comes: a wait not
  // queued yet misses it. While this thread is the only one that runs the
  // loop, nothing can come between; otherwise the wait is queued by the
  // loop itself, the socket looked at once more, and a wait that may have
  // missed its moment cancelled, which wakes the connection to look again.
  asio::post(sock_.get_executor(), [this, what, arm] {
    arm();
    if (SocketReadyNow(sock_, what == wait_type::wait_write)) {
      boost::system::error_code ignored;
      sock_.cancel(ignored);
    }
  });
}

void Conn::Wake(boost::system::error_code ec) {
  // A cancelled wait is one that may have missed the socket's readiness
  // (WaitInLoop): the connection looks again.
  if (ec == asio::error::operation_aborted) ec = {};
  if (!fiber_) {
    // An idle connection: its next request begins on a fiber of its own,
    // unless it was given up for a new connection.
    if (idle_since_.exchange(kBusy, std::memory_order_acq_rel) == kGivenUp || ec) {
      host_.End(this);
      return;
    }
    fiber_ = TakeFiber();
    if (!fiber_) {
      Unavailable();
      return;
    }
    if (!buf_) buf_ = TakeBuffer();
    fiber_->Start(&Conn::Session, this);
  }
  parking_.result = ec;
  uint64_t token = host_.Enter();
  bool ended = fiber_->Resume();
  bool alone = host_.Leave(token);
  if (!ended) {
    WaitInLoop(parking_.what, !alone);  // parked: resumed once the socket is ready
    return;
  }
  GiveSpareFiber(std::move(fiber_));
  Then(after_, alone);
}

void Conn::Session(void* self) {
  auto* c = static_cast<Conn*>(self);
  // Whatever goes wrong with one connection ends it alone.
  try {
    c->after_ = c->Run();
    return;
  } catch (const std::exception& e) {
    log::Print("http: serving " + c->peer_ + ": " + e.what());
  } catch (...) {
    log::Print("http: serving " + c->peer_ + ": unknown failure");
  }
  c->after_ = After::kLinger;
}

void Conn::Then(After after, bool alone) {
  switch (after) {
    case After::kKeep:
      if (buf_ && buf_->size() == 0) GiveBuffer(std::move(buf_));
      idle_since_.store(SteadyNow(), std::memory_order_release);
      WaitInLoop(wait_type::wait_read, !alone);
      return;
    case After::kClose:
      host_.End(this);
      return;
    case After::kLinger:
      Linger();
      return;
  }
}

void Conn::Unavailable() {
  // No fiber to be had (the system refuses the memory, or its count of
  // mappings is used up): the request is answered from the loop, with what
  // the socket takes at once, and the connection lingers and closes. The
  // exchanges already under way go on.
  std::string answer = ServerError(503, "503 Service Unavailable");
  boost::system::error_code ignored;
  sock_.send(asio::buffer(answer), 0, ignored);
  Linger();
}

// Drain is what a lingering connection's reads share with its timer: the
// input is read and thrown away, so that a client that sends the rest of
// its request before it reads the answer is not stuck with a full socket
// until the reset; whichever of end of input and timer comes first ends
// the connection, and `over` tells the other not to touch it again.
struct Conn::Drain {
  bool over = false;
  char buf[16384];
};

void Conn::Linger() {
  // What still comes is dropped without the buffer.
  DropBuffer();
  boost::system::error_code ignored;
  sock_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  // The connection's loop runs the timer's and the reads' handlers one at a
  // time; starting them there too keeps `over` on that one thread (Linger
  // itself may run on a thread that has left the loop).
  asio::post(sock_.get_executor(), [this] {
    auto drain = std::make_shared<Drain>();
    bool lingers = host_.Linger(this, kLingerTime, [this, drain](boost::system::error_code) {
      if (drain->over) return;
      drain->over = true;
      host_.End(this);
    });
    if (!lingers) {
      host_.End(this);
      return;
    }
    Discard(std::move(drain));
  });
}

void Conn::Discard(std::shared_ptr<Drain> drain) {
  char* buf = drain->buf;
  auto read = [this, drain = std::move(drain)](boost::system::error_code ec, size_t) mutable {
    if (drain->over) return;
    if (ec && ec != asio::error::would_block) {  // the client's end of input, or a failure
      drain->over = true;
      host_.End(this);
      return;
    }
    Discard(std::move(drain));
  };
  sock_.async_read_some(asio::buffer(buf, sizeof(Drain::buf)),
                        asio::bind_allocator(ExactAllocator<void>(), std::move(read)));
}

}  // namespace tavrelin::http
