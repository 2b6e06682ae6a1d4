// ConnRegistry (see conn_registry.h).
#include "platform/http/conn_registry.h"

#include <utility>

namespace tavrelin::http {
namespace {

void ShutDown(Conn* conn) {
  boost::system::error_code ignored;
  conn->socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
}

}  // namespace

Conn* ConnRegistry::Add(std::unique_ptr<Conn> conn) {
  Conn* c = conn.get();
  MutexLock lock(&mu_);
  conns_.emplace(c, Entry{std::move(conn), nullptr});
  if (stopping_) ShutDown(c);
  return c;
}

bool ConnRegistry::Linger(Conn* conn, std::chrono::milliseconds after,
                          std::function<void(boost::system::error_code)> on_end) {
  MutexLock lock(&mu_);
  if (stopping_) return false;
  auto it = conns_.find(conn);
  if (it == conns_.end()) return false;
  it->second.linger =
      std::make_unique<boost::asio::steady_timer>(conn->socket().get_executor(), after);
  it->second.linger->async_wait(std::move(on_end));
  return true;
}

bool ConnRegistry::Remove(Conn* conn) {
  Entry entry;
  bool last;
  {
    MutexLock lock(&mu_);
    auto it = conns_.find(conn);
    if (it == conns_.end()) return false;
    entry = std::move(it->second);
    conns_.erase(it);
    last = stopping_ && conns_.empty();
  }
  // The connection goes outside the lock: freeing a long head's buffer
  // hands memory back to the system, which takes a while.
  boost::system::error_code ignored;
  conn->socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  conn->socket().close(ignored);
  entry.linger.reset();
  entry.conn.reset();
  return last;
}

bool ConnRegistry::Stop() {
  MutexLock lock(&mu_);
  stopping_ = true;
  for (auto& [conn, entry] : conns_) {
    ShutDown(conn);
    if (entry.linger) entry.linger->cancel();
  }
  return conns_.empty();
}

size_t ConnRegistry::size() const {
  MutexLock lock(&mu_);
  return conns_.size();
}

}  // namespace tavrelin::http
