// ConnRegistry: the server's live connections. It owns each one from its
// acceptance to its end, so that Stop can reach them all, and keeps the
// timers of lingering closes, which Stop cancels.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>

#include <boost/asio/steady_timer.hpp>

#include "platform/http/server/conn.h"
#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace tavrelin::http {

// Idlest is the index of the connection idle longest among `idle_since`
// (Conn::IdleSince of each: the smallest time; Conn::kBusy is never
// chosen), or idle_since.size() when none is idle.
size_t Idlest(std::span<const int64_t> idle_since);

class ConnRegistry {
 public:
  ConnRegistry() = default;
  ConnRegistry(const ConnRegistry&) = delete;
  ConnRegistry& operator=(const ConnRegistry&) = delete;

  // Add takes `conn` and returns it. After Stop a new connection is shut
  // down at once, so that its first wait ends it.
  Conn* Add(std::unique_ptr<Conn> conn) EXCLUDES(mu_);

  // Linger runs `on_end` on the connection's executor `after` from now (or
  // sooner, cancelled, by Stop). False, and nothing is started, after Stop:
  // the caller then ends the connection at once.
  bool Linger(Conn* conn, std::chrono::milliseconds after,
              std::function<void(boost::system::error_code)> on_end) EXCLUDES(mu_);

  // Remove shuts `conn` down, closes and frees it. True when it was the
  // last connection after Stop. When most of a crowd of connections has
  // gone, the memory they used goes back to the system rather than wait in
  // the allocator.
  bool Remove(Conn* conn) EXCLUDES(mu_);

  // Stop shuts every connection down, which ends idle ones at once and
  // busy ones at their next read or write, and cancels lingering closes.
  // True when no connection is left.
  bool Stop() EXCLUDES(mu_);

  // GiveUpIdlest closes the connection that has been idle longest between
  // requests, so that a new connection can take its descriptor; never one
  // with a request in progress. True when one was given up (or one given
  // up before has not ended yet); false when every connection is busy.
  bool GiveUpIdlest() EXCLUDES(mu_);

  // size is the number of live connections.
  size_t size() const EXCLUDES(mu_);

 private:
  struct Entry {
    std::unique_ptr<Conn> conn;
    std::unique_ptr<boost::asio::steady_timer> linger;  // null unless lingering
  };

  mutable Mutex mu_;
  std::unordered_map<Conn*, Entry> conns_ GUARDED_BY(mu_);
  bool stopping_ GUARDED_BY(mu_) = false;
  // given_up_ is the connection given up by GiveUpIdlest that has not
  // ended yet, or null.
  Conn* given_up_ GUARDED_BY(mu_) = nullptr;
  // crowd_ is the most connections alive at once since memory was last
  // handed back to the system.
  size_t crowd_ GUARDED_BY(mu_) = 0;
};

}  // namespace tavrelin::http
