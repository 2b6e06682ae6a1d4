// ConnRegistry (see conn_registry.h).
#include "platform/http/server/conn_registry.h"

#include <algorithm>
#include <utility>

#include "platform/process/memory.h"

namespace tavrelin::http {
namespace {

// kCrowd is how many connections make a crowd whose memory is handed back
// to the system once most of it has gone.
constexpr size_t kCrowd = 1000;

void ShutDown(Conn* conn) {
  boost::system::error_code ignored;
  conn->socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
}

}  // namespace

Conn* ConnRegistry::Add(std::unique_ptr<Conn> conn) {
  Conn* c = conn.get();
  MutexLock lock(&mu_);
  conns_.emplace(c, Entry{std::move(conn), nullptr});
  crowd_ = std::max(crowd_, conns_.size());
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
  bool trim = false;
  {
    MutexLock lock(&mu_);
    auto it = conns_.find(conn);
    if (it == conns_.end()) return false;
    entry = std::move(it->second);
    conns_.erase(it);
    last = stopping_ && conns_.empty();
    if (conns_.size() * 2 < crowd_) {
      trim = crowd_ >= kCrowd;
      crowd_ = conns_.size();
    }
  }
  // The connection goes outside the lock: freeing a long head's buffer
  // hands memory back to the system, which takes a while.
  boost::system::error_code ignored;
  conn->socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  conn->socket().close(ignored);
  entry.linger.reset();
  entry.conn.reset();
  if (trim) process::ReleaseFreeMemory();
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
