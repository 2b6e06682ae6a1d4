// Conn: one accepted connection, served as one straight line (Run): read a
// head, judge it, run the handler, finish the answer, then go on, close or
// linger. While an exchange is in flight Run runs on a fiber of its own,
// and every wait for the client (a head or body not yet arrived, an answer
// the client does not take) parks that fiber on the connection's loop
// (peer_io.h): a client that stalls holds no thread. Between requests the
// connection holds only its socket: no fiber, no buffer.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "platform/fiber/fiber.h"
#include "platform/http/handler.h"
#include "platform/http/protocol/framing.h"
#include "platform/http/protocol/head_verdict.h"
#include "platform/http/server/head_budget.h"
#include "platform/http/server/peer_io.h"
#include "platform/http/server/request_parser.h"

namespace tavrelin::http {

class Conn;

// ConnHost is what a connection needs of its server.
class ConnHost {
 public:
  virtual const Handler& handler() const = 0;
  // Enter and Leave bracket work that may block (worker_pool.h); Leave
  // tells whether the calling thread still runs the loop alone.
  virtual uint64_t Enter() = 0;
  virtual bool Leave(uint64_t token) = 0;
  // End closes and frees the connection.
  virtual void End(Conn* conn) = 0;
  // Linger runs `on_end` on the connection's executor `after` from now (or
  // sooner, cancelled, when the server stops); false when it is stopping.
  virtual bool Linger(Conn* conn, std::chrono::milliseconds after,
                      std::function<void(boost::system::error_code)> on_end) = 0;
  // head_budget is the budget of unfinished heads that the connection
  // claims from, or null for none.
  virtual HeadBudget* head_budget() { return nullptr; }

 protected:
  ~ConnHost() = default;
};

class Conn final : private HeadBudget::Holder {
 public:
  // The server's limits on what a request may carry. kMaxHead is the
  // largest request head served; kMaxField the longest field name, and the
  // longest field value, in the head or in a trailer. A head over either
  // gets 431; a trailer over kMaxField fails the request body. (A value
  // folded over several lines, an obsolete form, is joined by the parser in
  // a buffer of 4 KiB; a longer one gets 431 too.)
  static constexpr size_t kMaxHead = 1 << 20;
  static constexpr size_t kMaxField = 64 << 10;
  // kStackSize is the stack of an exchange's fiber: the deepest handler
  // path fits, the template engine's whole stack budget (tmpl::kStackBudget,
  // 512 KiB) and the handler chain around it. Only touched pages take
  // memory, and a parked exchange gives back what lies below its frames.
  static constexpr size_t kStackSize = 1 << 20;

  // `peer` is the client's address as requests show it ("10.0.0.7:51234").
  Conn(boost::asio::ip::tcp::socket sock, std::string peer, ConnHost& host);
  ~Conn();
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  // Start waits in the loop for the first request.
  void Start();
  // Run serves requests until none waits (kKeep: the caller waits for the
  // socket to become readable and runs it again) or the connection is done
  // (kClose, kLinger). On a fiber every wait parks it; elsewhere (the fuzz
  // target) waits block.
  After Run();

  // make_fiber makes an exchange's fiber when its thread has no spare one;
  // null, with the error set, when the system refuses the memory. Tests set
  // it, before a server starts, to one that refuses.
  using FiberMaker = std::unique_ptr<fiber::Fiber> (*)(size_t stack_size, Error* err);
  static inline FiberMaker make_fiber = &fiber::Fiber::Create;

  // ReleaseThreadBuffer frees the buffer, the exchange's memory and the
  // fiber that the calling thread keeps between connections; a thread that
  // served connections calls it before it ends.
  static void ReleaseThreadBuffer();

  boost::asio::ip::tcp::socket& socket() { return sock_; }

  // IdleSince is when the connection became idle between requests (or was
  // accepted and has sent nothing yet), in nanoseconds of the steady clock;
  // kBusy while a request is in progress or the connection is ending.
  static constexpr int64_t kBusy = -1;
  int64_t IdleSince() const { return idle_since_.load(std::memory_order_acquire); }
  // GiveUpIdle closes the connection, for a new one to take its
  // descriptor, if it is still idle since `since`; false once a request
  // has begun (it is then never closed for this). The connection ends on
  // its own loop.
  bool GiveUpIdle(int64_t since);

 private:
  // HeadState tells what the buffer holds once ReadHead returns.
  // kOverBudget: the head gave way to the budget of unfinished heads.
  enum class HeadState { kNone, kComplete, kTooLarge, kOverBudget, kGone };
  class ExchangeLease;

  HeadState ReadHead();
  HeadState ScanHead();
  void SkipBlankLines();
  HeadVerdict ParseHead(RequestParser& parser, Request& req);
  bool RunHandler(ResponseWriter& w, Request& req);
  After Refuse(int status, std::string_view message);
  // Claim sets the connection's claim on the head budget to `bytes`; false
  // when it was cut (then or before).
  bool Claim(size_t bytes);
  bool WasCut() const { return parking_.cut.load(); }
  // HeadBudget::Holder: signals the exchange, which answers 431 and ends.
  void Cut() override;

  // The loop's side: wait for the socket, resume or start the fiber, and
  // go on as Run decided.
  // `recheck`: another thread may be running the loop meanwhile (see
  // WaitInLoop).
  void WaitInLoop(boost::asio::ip::tcp::socket::wait_type what, bool recheck);
  void Wake(boost::system::error_code ec);
  static void Session(void* self);
  void Then(After after, bool alone);
  // Unavailable answers 503 when no fiber can be had, and lingers.
  void Unavailable();
  struct Drain;
  void Linger();
  // DropBuffer frees the buffer, noting in large_head_ one that grew for a
  // long head.
  void DropBuffer();
  void Discard(std::shared_ptr<Drain> drain);

  boost::asio::ip::tcp::socket sock_;
  std::string peer_;
  ConnHost& host_;
  Parking parking_;
  PeerIo io_;
  std::unique_ptr<boost::beast::flat_buffer> buf_;  // null while idle
  std::unique_ptr<fiber::Fiber> fiber_;             // null while idle
  size_t scanned_ = 0;                              // bytes of the buffer known to hold no head end
  After after_ = After::kKeep;                      // how Run ended
  bool large_head_ = false;                         // a long head was read (see DropBuffer)
  size_t claimed_ = 0;                              // the claim on the head budget
  std::atomic<int64_t> idle_since_;                 // see IdleSince; kGivenUp once given up
};

}  // namespace tavrelin::http
