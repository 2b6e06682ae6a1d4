// WorkerPool (see worker_pool.h).
#include "platform/http/worker_pool.h"

#include <algorithm>
#include <system_error>

#include "platform/log/log.h"

namespace tavrelin::http {

bool WorkerPool::StartThread(std::thread* out, std::function<void()> body) {
  try {
    *out = start_thread_ ? start_thread_(std::move(body)) : std::thread(std::move(body));
  } catch (const std::system_error& e) {
    // Under a limit on threads or memory: the threads in hand go on, and a
    // later stall tries again.
    if (!start_failed_) log::Print(std::string("http: cannot start a thread: ") + e.what());
    start_failed_ = true;
    return false;
  }
  start_failed_ = false;
  return true;
}

void WorkerPool::Run() {
  Thread* self;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopped_ = false;
    self = &threads_.emplace_back();
    ++alive_;
    leader_ = self;
    // Without a monitor this thread serves everything itself.
    StartThread(&monitor_, [this] { Monitor(); });
  }
  Loop(self, false);
  if (at_thread_end_) at_thread_end_();
  JoinAll();
}

void WorkerPool::Loop(Thread* self, bool may_end) {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    while (leader_.load() != self) {
      if (stopped_) break;
      free_.push_back(self);
      bool chosen =
          self->cv.wait_for(lock, idle_exit_, [&] { return leader_.load() == self || stopped_; });
      if (leader_.load() == self) break;  // taken off the stack by the chooser
      free_.erase(std::find(free_.begin(), free_.end(), self));
      if (stopped_ || (!chosen && may_end)) break;
    }
    if (leader_.load() != self) break;
    lock.unlock();
    // Lead until the loop runs out of work or another thread takes over.
    while (leader_.load(std::memory_order_relaxed) == self && io_.run_one() > 0) {
    }
    lock.lock();
    if (io_.stopped()) {
      stopped_ = true;
      for (Thread* t : free_) t->cv.notify_one();
      monitor_cv_.notify_one();
      break;
    }
  }
  --alive_;
  if (may_end) self->ended = true;
}

uint64_t WorkerPool::Enter() {
  uint64_t token = work_.fetch_add(1) + 1;
  // The monitor sleeps while the server is idle; the first work wakes it.
  if (monitor_asleep_.load()) {
    std::lock_guard<std::mutex> lock(mu_);
    monitor_asleep_ = false;
    monitor_cv_.notify_one();
  }
  return token;
}

void WorkerPool::Leave(uint64_t token) {
  // Fails when the loop was handed over meanwhile: this thread is no longer
  // the leader and the count is the new leader's.
  work_.compare_exchange_strong(token, token + 1);
}

void WorkerPool::Monitor() {
  std::unique_lock<std::mutex> lock(mu_);
  uint64_t seen = work_.load();
  while (!stopped_) {
    monitor_cv_.wait_for(lock, stall_);
    if (stopped_) break;
    uint64_t now = work_.load();
    if (now != seen) {
      seen = now;
      continue;
    }
    if (now % 2 == 1) {
      // The same work has held the leader for a whole round.
      if (work_.compare_exchange_strong(now, now + 1)) HandOverLocked();
      seen = work_.load();
      continue;
    }
    // Nothing happened for a whole round: sleep until work comes. Enter
    // moves the count on before it looks at the flag, so one of the two
    // sees the other.
    monitor_asleep_ = true;
    if (work_.load() != seen) {
      monitor_asleep_ = false;
      continue;
    }
    monitor_cv_.wait(lock, [&] { return !monitor_asleep_.load() || stopped_; });
    seen = work_.load();
  }
}

void WorkerPool::HandOverLocked() {
  if (!free_.empty()) {
    Thread* t = free_.back();
    free_.pop_back();
    leader_ = t;
    t->cv.notify_one();
    return;
  }
  std::vector<std::thread> done;
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (it->ended) {
      done.push_back(std::move(it->thread));
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
  // Ended threads hold no lock any more; joining them here is quick.
  for (auto& t : done) t.join();
  Thread* t = &threads_.emplace_back();
  // The new thread waits for the lock held here, so it finds itself the
  // leader once it runs. If it cannot start, the old leader keeps the loop.
  if (!StartThread(&t->thread, [this, t] {
        Loop(t, true);
        if (at_thread_end_) at_thread_end_();
      })) {
    threads_.pop_back();
    return;
  }
  ++alive_;
  leader_ = t;
}

void WorkerPool::JoinAll() {
  std::list<Thread> all;
  std::thread monitor;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopped_ = true;
    for (Thread* t : free_) t->cv.notify_one();
    monitor_cv_.notify_one();
    monitor.swap(monitor_);
  }
  if (monitor.joinable()) monitor.join();
  // The monitor starts no thread now, so the list is final.
  for (auto& t : threads_) {
    if (t.thread.joinable()) t.thread.join();
  }
  std::lock_guard<std::mutex> lock(mu_);
  threads_.clear();
  free_.clear();
  leader_ = nullptr;
}

size_t WorkerPool::threads() const {
  std::lock_guard<std::mutex> lock(mu_);
  return alive_;
}

}  // namespace tavrelin::http
