// Server (see server.h): one event loop per usable CPU. The first accepts
// connections and deals them out to the loops in turn; each connection
// then lives on its loop (conn.h). The pool's threads take turns at each
// loop: the thread at a loop runs a ready connection's exchange itself, and
// another takes over the loop when that takes long.
#include "platform/http/server/server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "platform/http/protocol/request_target.h"
#include "platform/http/server/conn.h"
#include "platform/http/server/conn_registry.h"
#include "platform/http/server/service_port.h"
#include "platform/http/server/socket_os.h"
#include "platform/http/server/worker_pool.h"
#include "platform/log/log.h"
#include "platform/process/memory.h"
#include "platform/process/threads.h"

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

bool AllDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// kSpareThreads is how many threads beyond one per loop may serve
// handlers that run long or block (a device, a lock); waits for clients
// hold no thread.
constexpr size_t kSpareThreads = 64;
// kAcceptBurst bounds the connections taken at once beside an accept.
constexpr int kAcceptBurst = 64;

std::vector<std::unique_ptr<asio::io_context>> MakeLoops() {
  std::vector<std::unique_ptr<asio::io_context>> loops(std::max<size_t>(1, process::UsableCpus()));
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

struct Server::Impl final : ConnHost {
  Impl(std::string a, Handler h)
      : addr(std::move(a)),
        handler_(std::move(h)),
        loops(MakeLoops()),
        io(*loops[0]),
        acceptor(io),
        accept_strand(asio::make_strand(io)),
        pool(Pointers(loops), Conn::ReleaseThreadBuffer, PoolOptions(loops.size())) {}

  Error Listen();
  std::pair<uint16_t, Error> ResolvePort(const std::string& text);
  asio::io_context& NextLoop();
  // Accept waits for the next connection; AcceptWaiting takes those that are
  // already there; Admit makes one a connection of the server.
  void Accept();
  void AcceptWaiting();
  void Admit(tcp::socket sock);
  // ConnHost.
  const Handler& handler() const override { return handler_; }
  uint64_t Enter() override { return pool.Enter(); }
  bool Leave(uint64_t token) override { return pool.Leave(token); }
  void End(Conn* c) override;
  bool Linger(Conn* c, std::chrono::milliseconds after,
              std::function<void(boost::system::error_code)> on_end) override {
    return conns.Linger(c, after, std::move(on_end));
  }
  HeadBudget* head_budget() override { return &budget; }
  void BeginStop();

  std::string addr;
  Handler handler_;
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

  HeadBudget budget{HeadBudget::DefaultLimit()};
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
  if (!ec) acceptor.non_blocking(true, ec);  // AcceptWaiting takes what is there
  if (ec) {
    boost::system::error_code ignored;
    acceptor.close(ignored);
    return Error(where + "listen: " + Reason(ec));
  }
  // A port of 0 would be announced as the bound one: a failure here fails
  // the Listen.
  tcp::endpoint bound = acceptor.local_endpoint(ec);
  if (ec) {
    boost::system::error_code ignored;
    acceptor.close(ignored);
    return Error(where + "getsockname: " + Reason(ec));
  }
  port = bound.port();
  return Error();
}

asio::io_context& Server::Impl::NextLoop() {
  asio::io_context& target = *loops[next_loop];
  next_loop = (next_loop + 1) % loops.size();
  return target;
}

void Server::Impl::Accept() {
  acceptor.async_accept(
      NextLoop(),
      asio::bind_executor(accept_strand, [this](boost::system::error_code ec, tcp::socket sock) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
        if (ec) {
          // Out of descriptors: the connection idle longest between
          // requests gives way, and the accept is tried again as soon as it
          // has ended. Otherwise (every connection busy, or another passing
          // shortage) wait a little and go on, as the connections in hand
          // end.
          if (OutOfDescriptors(ec) && conns.GiveUpIdlest()) {
            accept_delay = std::chrono::milliseconds(1);
          } else {
            accept_delay = accept_delay.count() == 0
                               ? std::chrono::milliseconds(5)
                               : std::min(accept_delay * 2, std::chrono::milliseconds(1000));
          }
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
        Admit(std::move(sock));
        AcceptWaiting();
        Accept();
      }));
}

void Server::Impl::AcceptWaiting() {
  // The accept's own turn comes after the work queued on the first loop, so
  // connections opened together (a browser opens several) would each wait
  // for a turn of every busy connection: those already waiting come in now.
  // A failure is left to the next accept, which backs off.
  for (int i = 0; i < kAcceptBurst; ++i) {
    tcp::socket sock(NextLoop());
    boost::system::error_code ec;
    acceptor.accept(sock, ec);
    if (ec) return;
    Admit(std::move(sock));
  }
}

void Server::Impl::Admit(tcp::socket sock) {
  boost::system::error_code ec, ignored;
  tcp::endpoint peer = sock.remote_endpoint(ignored);
  sock.set_option(tcp::no_delay(true), ignored);
  sock.set_option(asio::socket_base::keep_alive(true), ignored);
  // Nothing waits on the socket: an exchange parks instead. A socket left
  // blocking would let a send or sendfile stall the whole loop, so a
  // connection whose socket cannot be made non-blocking is closed.
  if (sock.non_blocking(true, ec); ec) {
    log::Print("http: non-blocking mode for " + FormatPeer(peer) + ": " + ec.message());
    sock.close(ignored);
    return;
  }
  conns.Add(std::make_unique<Conn>(std::move(sock), FormatPeer(peer), *this))->Start();
}

void Server::Impl::End(Conn* c) {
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
  RaiseDescriptorLimit();
  process::KeepLargeBlocksApart();
  if (impl_->acceptor.is_open()) return Error("http: Server already listening");
  return impl_->Listen();
}

uint16_t Server::Port() const { return impl_->port; }

void Server::SetHeadBudget(uint64_t bytes) { impl_->budget.set_limit(bytes); }

Error Server::Serve() {
  if (!impl_->acceptor.is_open()) return Error("http: Server not listening");
  for (auto& l : impl_->loops) impl_->work.push_back(asio::make_work_guard(*l));
  asio::post(impl_->accept_strand, [impl = impl_.get()] { impl->Accept(); });
  impl_->pool.Run();
  return Error();
}

void Server::Stop() {
  asio::post(impl_->accept_strand, [impl = impl_.get()] { impl->BeginStop(); });
}

}  // namespace tavrelin::http
