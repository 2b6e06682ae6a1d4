// Server (see server.h): one event loop per usable CPU. The first accepts
// connections and deals them out to the loops in turn; each loop waits for
// its idle connections to become readable. The pool's threads take turns at
// each loop: the thread at a loop serves a ready connection itself with
// blocking I/O, and another takes over the loop when that takes long.
#include "platform/http/server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/bind_allocator.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "platform/http/conn.h"
#include "platform/http/conn_registry.h"
#include "platform/http/request_target.h"
#include "platform/http/service_port.h"
#include "platform/http/socket_os.h"
#include "platform/http/worker_pool.h"
#include "platform/log/log.h"

namespace tavrelin::http {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Reason words a bind failure the usual way ("address already in use").
std::string Reason(const boost::system::error_code& ec) {
  if (ec == asio::error::address_in_use) return "address already in use";
  if (ec == asio::error::access_denied) return "permission denied";
  if (ec == asio::error::address_family_not_supported) return "address family not supported";
  return ec.message();
}

// kLingerTime is how long a connection that ends with unread input stays
// half-closed, so that the client reads the answer before the reset.
constexpr std::chrono::milliseconds kLingerTime(500);

bool AllDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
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

// kSpareThreads is how many threads beyond one per loop may serve
// requests that block (slow bodies, slow readers of generated answers).
constexpr size_t kSpareThreads = 64;

std::vector<std::unique_ptr<asio::io_context>> MakeLoops() {
  std::vector<std::unique_ptr<asio::io_context>> loops(std::max<size_t>(1, UsableCpus()));
  for (auto& l : loops) l = std::make_unique<asio::io_context>();
  return loops;
}

std::vector<asio::io_context*> Pointers(const std::vector<std::unique_ptr<asio::io_context>>& v) {
  std::vector<asio::io_context*> out;
  for (const auto& l : v) out.push_back(l.get());
  return out;
}

WorkerPool::Options PoolOptions(size_t loops) {
  WorkerPool::Options o;
  o.max_threads = loops + kSpareThreads;
  return o;
}

}  // namespace

struct Server::Impl {
  Impl(std::string a, Handler h)
      : addr(std::move(a)),
        handler(std::move(h)),
        loops(MakeLoops()),
        io(*loops[0]),
        acceptor(io),
        accept_strand(asio::make_strand(io)),
        pool(Pointers(loops), Conn::ReleaseThreadBuffer, PoolOptions(loops.size())) {}

  Error Listen();
  std::pair<uint16_t, Error> ResolvePort(const std::string& text);
  void Accept();
  void Wait(Conn* c);
  void WaitWritable(Conn* c);
  // Await runs `step` on the pool once the socket is ready for `what`.
  void Await(Conn* c, tcp::socket::wait_type what, Conn::Next (Conn::*step)());
  void Then(Conn* c, Conn::Next next);
  void Drop(Conn* c);
  void Linger(Conn* c);
  struct Drain;
  void Discard(Conn* c, std::shared_ptr<Drain> drain);
  void BeginStop();

  std::string addr;
  Handler handler;
  std::vector<std::unique_ptr<asio::io_context>> loops;
  asio::io_context& io;  // the first loop: it accepts
  size_t next_loop = 0;  // the loop that gets the next connection
  tcp::acceptor acceptor;
  // accept_strand orders the accept chain and the stop, which share the
  // acceptor and its timer.
  asio::strand<asio::io_context::executor_type> accept_strand;
  WorkerPool pool;
  uint16_t port = 0;
  std::chrono::milliseconds accept_delay{0};
  std::unique_ptr<asio::steady_timer> accept_timer;

  ConnRegistry conns;
  // work keeps the loops running until Stop has ended every connection.
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
};

std::pair<uint16_t, Error> Server::Impl::ResolvePort(const std::string& text) {
  if (text.empty()) return {0, Error()};
  if (AllDigits(text)) {
    if (text.size() > 5 || std::stoul(text) > 65535) {
      return {0, Error("listen tcp: address " + text + ": invalid port")};
    }
    return {static_cast<uint16_t>(std::stoul(text)), Error()};
  }
  std::optional<uint16_t> port = TcpServicePort(text);
  if (!port) return {0, Error("listen tcp: lookup tcp/" + text + ": unknown port")};
  return {*port, Error()};
}

Error Server::Impl::Listen() {
  size_t colon = addr.rfind(':');
  if (colon == std::string::npos || colon != 0) {
    return Error("listen tcp " + addr + ": missing port in address");
  }
  auto [p, err] = ResolvePort(addr.substr(colon + 1));
  if (err) return err;
  std::string where = "listen tcp " + addr + ": ";
  boost::system::error_code ec;
  acceptor.open(tcp::v6(), ec);
  bool v6 = !ec;
  if (v6) {
    acceptor.set_option(asio::ip::v6_only(false), ec);
    if (ec) {
      // No dual stack here: IPv4 serves everyone.
      acceptor.close(ec);
      v6 = false;
    }
  }
  if (!v6) {
    acceptor.open(tcp::v4(), ec);
    if (ec) return Error(where + "socket: " + Reason(ec));
  }
  if (Error e = PrepareListenSocket(acceptor)) {
    acceptor.close(ec);
    return Error(where + e.text());
  }
  tcp::endpoint ep(v6 ? asio::ip::address(asio::ip::address_v6::any())
                      : asio::ip::address(asio::ip::address_v4::any()),
                   p);
  acceptor.bind(ep, ec);
  if (ec) {
    boost::system::error_code ignored;
    acceptor.close(ignored);
    return Error(where + "bind: " + Reason(ec));
  }
  acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    boost::system::error_code ignored;
    acceptor.close(ignored);
    return Error(where + "listen: " + Reason(ec));
  }
  port = acceptor.local_endpoint(ec).port();
  return Error();
}

void Server::Impl::Accept() {
  asio::io_context& target = *loops[next_loop];
  next_loop = (next_loop + 1) % loops.size();
  acceptor.async_accept(
      target,
      asio::bind_executor(accept_strand, [this](boost::system::error_code ec, tcp::socket sock) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
        if (ec) {
          // Out of descriptors or a similar passing shortage: wait a little
          // and go on, as the connections in hand end.
          accept_delay = accept_delay.count() == 0
                             ? std::chrono::milliseconds(5)
                             : std::min(accept_delay * 2, std::chrono::milliseconds(1000));
          log::Print("http: Accept error: " + ec.message() + "; retrying in " +
                     std::to_string(accept_delay.count()) + "ms");
          accept_timer = std::make_unique<asio::steady_timer>(io, accept_delay);
          accept_timer->async_wait(
              asio::bind_executor(accept_strand, [this](boost::system::error_code e) {
                if (!e) Accept();
              }));
          return;
        }
        accept_delay = std::chrono::milliseconds(0);
        boost::system::error_code ignored;
        tcp::endpoint peer = sock.remote_endpoint(ignored);
        sock.set_option(tcp::no_delay(true), ignored);
        sock.set_option(asio::socket_base::keep_alive(true), ignored);
        // Blocking reads and writes still wait (Asio polls); file regions
        // are sent without waiting.
        sock.native_non_blocking(true, ignored);
        Wait(conns.Add(std::make_unique<Conn>(std::move(sock), FormatPeer(peer), handler)));
        Accept();
      }));
}

void Server::Impl::Wait(Conn* c) { Await(c, tcp::socket::wait_read, &Conn::Serve); }

// Sending does not block, but the requests that may follow do: Send runs
// as a pool piece too.
void Server::Impl::WaitWritable(Conn* c) { Await(c, tcp::socket::wait_write, &Conn::Send); }

void Server::Impl::Await(Conn* c, tcp::socket::wait_type what, Conn::Next (Conn::*step)()) {
  auto ready = [this, c, step](boost::system::error_code ec) {
    if (ec) {
      Drop(c);
      return;
    }
    uint64_t token = pool.Enter();
    Then(c, (c->*step)());
    pool.Leave(token);
  };
  c->socket().async_wait(what, asio::bind_allocator(ExactAllocator<void>(), std::move(ready)));
}

void Server::Impl::Then(Conn* c, Conn::Next next) {
  switch (next) {
    case Conn::Next::kWait:
      Wait(c);
      return;
    case Conn::Next::kClose:
      Drop(c);
      return;
    case Conn::Next::kLinger:
      Linger(c);
      return;
    case Conn::Next::kSend:
      WaitWritable(c);
      return;
  }
}

// Drain is what a lingering connection's reads share with its timer: the
// input is read and thrown away, so that a client that sends the rest of
// its request before it reads the answer is not stuck with a full socket
// until the reset; whichever of end of input and timer comes first ends
// the connection, and `over` tells the other not to touch it again.
struct Server::Impl::Drain {
  bool over = false;
  char buf[16384];
};

void Server::Impl::Linger(Conn* c) {
  boost::system::error_code ignored;
  c->socket().shutdown(tcp::socket::shutdown_send, ignored);
  // The connection's loop runs the timer's and the reads' handlers one at a
  // time; starting them there too keeps `over` on that one thread (Linger
  // itself may run on a thread that has left the loop).
  asio::post(c->socket().get_executor(), [this, c] {
    auto drain = std::make_shared<Drain>();
    bool lingers = conns.Linger(c, kLingerTime, [this, c, drain](boost::system::error_code) {
      if (drain->over) return;
      drain->over = true;
      Drop(c);
    });
    if (!lingers) {
      Drop(c);
      return;
    }
    Discard(c, std::move(drain));
  });
}

void Server::Impl::Discard(Conn* c, std::shared_ptr<Drain> drain) {
  char* buf = drain->buf;
  auto read = [this, c, drain = std::move(drain)](boost::system::error_code ec, size_t) mutable {
    if (drain->over) return;
    if (ec) {  // the client's end of input, or the connection failed
      drain->over = true;
      Drop(c);
      return;
    }
    Discard(c, std::move(drain));
  };
  c->socket().async_read_some(asio::buffer(buf, sizeof(Drain::buf)),
                              asio::bind_allocator(ExactAllocator<void>(), std::move(read)));
}

void Server::Impl::Drop(Conn* c) {
  if (conns.Remove(c)) work.clear();
}

void Server::Impl::BeginStop() {
  boost::system::error_code ignored;
  acceptor.close(ignored);
  if (accept_timer) accept_timer->cancel();
  if (conns.Stop()) work.clear();
}

Server::Server(std::string addr, Handler handler)
    : impl_(std::make_unique<Impl>(std::move(addr), std::move(handler))) {}

Server::~Server() {
  boost::system::error_code ignored;
  impl_->acceptor.close(ignored);
}

Error Server::Listen() {
  IgnoreBrokenPipe();
  KeepLargeBlocksApart();
  if (impl_->acceptor.is_open()) return Error("http: Server already listening");
  return impl_->Listen();
}

uint16_t Server::Port() const { return impl_->port; }

Error Server::Serve() {
  if (!impl_->acceptor.is_open()) return Error("http: Server not listening");
  for (auto& l : impl_->loops) impl_->work.push_back(asio::make_work_guard(*l));
  asio::post(impl_->accept_strand, [impl = impl_.get()] { impl->Accept(); });
  impl_->pool.Run();
  return Error();
}

Error Server::ListenAndServe() {
  if (Error err = Listen()) return err;
  return Serve();
}

void Server::Stop() {
  asio::post(impl_->accept_strand, [impl = impl_.get()] { impl->BeginStop(); });
}

}  // namespace tavrelin::http
