// ConnRegistry (see conn_registry.h).
#include "platform/http/server/conn_registry.h"

#include <algorithm>
#include <utility>
#include <vector>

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

size_t Idlest(std::span<const int64_t> idle_since) {
  size_t best = idle_since.size();
  for (size_t i = 0; i < idle_since.size(); ++i) {
    if (idle_since[i] < 0) continue;
    if (best == idle_since.size() || idle_since[i] < idle_since[best]) best = i;
  }
  return best;
}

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
    if (given_up_ == conn) given_up_ = nullptr;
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
  if (trim) process::ReleaseFreeMemorySoon();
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

bool ConnRegistry::GiveUpIdlest() {
  MutexLock lock(&mu_);
  // One at a time: until it has ended, its descriptor is not free, and the
  // accept that waits for one would give up the next.
  if (given_up_) return true;
  std::vector<Conn*> conns;
  std::vector<int64_t> since;
  conns.reserve(conns_.size());
  since.reserve(conns_.size());
  for (const auto& [conn, entry] : conns_) {
    conns.push_back(conn);
    since.push_back(conn->IdleSince());
  }
  // A connection that begins a request meanwhile is not given up: the next
  // idlest is tried.
  for (;;) {
    size_t i = Idlest(since);
    if (i == since.size()) return false;
    if (conns[i]->GiveUpIdle(since[i])) {
      given_up_ = conns[i];
      return true;
    }
    since[i] = Conn::kBusy;
  }
}

size_t ConnRegistry::size() const {
  MutexLock lock(&mu_);
  return conns_.size();
}

}  // namespace tavrelin::http
