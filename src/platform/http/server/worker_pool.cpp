// WorkerPool (see worker_pool.h).
#include "platform/http/server/worker_pool.h"

#include <algorithm>
#include <system_error>

#include "platform/log/log.h"
#include "platform/process/threads.h"

namespace tavrelin::http {

namespace {

// current is the loop that the calling thread was last chosen to lead. A
// plain pointer: thread-local objects with destructors break mingw-w64.
thread_local void* current = nullptr;

}  // namespace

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

WorkerPool::WorkerPool(std::vector<boost::asio::io_context*> loops,
                       std::function<void()> at_thread_end, Options options)
    : at_thread_end_(std::move(at_thread_end)), options_(std::move(options)) {
  for (auto* io : loops) {
    loops_.push_back(std::make_unique<Loop>());
    loops_.back()->io = io;
  }
  options_.max_threads = std::max(options_.max_threads, loops_.size());
}

void WorkerPool::Run() {
  Thread* self;
  {
    MutexLock lock(&mu_);
    stopped_ = false;
    ended_loops_ = 0;
    self = &threads_.emplace_back();
    ++alive_;
    self->lead = loops_[0].get();
    loops_[0]->leader = self;
    // A loop whose thread cannot start now is led by the first thread that
    // comes free (see Life and Monitor).
    for (size_t i = 1; i < loops_.size(); ++i) {
      if (Thread* t = NewThreadLocked()) {
        t->lead = loops_[i].get();
        loops_[i]->leader = t;
      }
    }
    // Without a monitor the leaders serve everything themselves.
    StartThread(&monitor_, [this] { Monitor(); });
  }
  Life(self, false);
  if (at_thread_end_) at_thread_end_();
  JoinAll();
}

WorkerPool::Thread* WorkerPool::NewThreadLocked() {
  if (alive_ >= options_.max_threads) return nullptr;
  // Ended threads hold no lock any more; joining them here is quick.
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (it->ended) {
      if (it->thread.joinable()) it->thread.join();
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
  Thread* t = &threads_.emplace_back();
  // The new thread waits for the lock held here, so it finds its loop, or
  // none, once it runs.
  if (!StartThread(&t->thread, [this, t] {
        Life(t, true);
        if (at_thread_end_) at_thread_end_();
      })) {
    threads_.pop_back();
    return nullptr;
  }
  ++alive_;
  return t;
}

void WorkerPool::Life(Thread* self, bool may_end) {
  MutexLock lock(&mu_);
  for (;;) {
    if (!self->lead) {
      // A loop left without a leader (its thread could not start) comes
      // before waiting.
      for (auto& l : loops_) {
        if (!l->ended && !l->leader.load()) {
          self->lead = l.get();
          l->leader = self;
          break;
        }
      }
    }
    while (!self->lead) {
      if (stopped_) break;
      free_.push_back(self);
      bool chosen = self->cv.WaitFor(&mu_, options_.idle_exit,
                                     [&]() REQUIRES(mu_) { return self->lead || stopped_; });
      if (self->lead) break;  // taken off the stack by the chooser
      free_.erase(std::find(free_.begin(), free_.end(), self));
      if (stopped_ || (!chosen && may_end)) break;
    }
    if (!self->lead) break;
    Loop* loop = self->lead;
    lock.Unlock();
    current = loop;
    loop->leader_id = process::CurrentThreadId();
    // Lead until the loop runs out of work or another thread takes over.
    while (loop->leader.load(std::memory_order_relaxed) == self && loop->io->run_one() > 0) {
    }
    lock.Lock();
    self->lead = nullptr;
    if (loop->leader.load() != self) continue;  // handed over: free again
    // The loop ran out of work: it is done for good.
    loop->leader = nullptr;
    loop->ended = true;
    if (++ended_loops_ == loops_.size()) {
      stopped_ = true;
      for (Thread* t : free_) t->cv.NotifyOne();
      monitor_cv_.NotifyOne();
      break;
    }
  }
  --alive_;
  if (may_end) self->ended = true;
}

uint64_t WorkerPool::Enter() {
  uint64_t count = static_cast<Loop*>(current)->work.fetch_add(1) + 1;
  // The monitor sleeps while the server is idle; the first work wakes it.
  if (monitor_asleep_.load()) {
    MutexLock lock(&mu_);
    monitor_asleep_ = false;
    monitor_cv_.NotifyOne();
  }
  return count;
}

bool WorkerPool::Leave(uint64_t token) {
  // Fails when the loop was handed over meanwhile: this thread is no longer
  // the leader and the count is the new leader's. The thread leads no other
  // loop before it has left this work, so `current` is still the loop.
  return static_cast<Loop*>(current)->work.compare_exchange_strong(token, token + 1);
}

bool WorkerPool::HandOverLocked(Loop* loop, uint64_t count) {
  Thread* t = nullptr;
  if (!free_.empty()) {
    t = free_.back();
  } else {
    t = NewThreadLocked();
    // A new thread waits for the lock and then finds its loop, or none, in
    // which case it joins the free ones.
    if (!t) return false;
  }
  if (count != 0 && !loop->work.compare_exchange_strong(count, count + 1)) return true;
  if (!free_.empty() && free_.back() == t) free_.pop_back();
  t->lead = loop;
  loop->leader = t;
  t->cv.NotifyOne();
  return true;
}

void WorkerPool::Monitor() {
  MutexLock lock(&mu_);
  for (auto& l : loops_) l->seen = l->work.load();
  while (!stopped_) {
    monitor_cv_.WaitFor(&mu_, options_.stall);
    if (stopped_) break;
    bool busy = false;
    for (auto& l : loops_) {
      if (l->ended) continue;
      if (!l->leader.load()) {
        busy = true;
        HandOverLocked(l.get(), 0);
        continue;
      }
      uint64_t now = l->work.load();
      if (now != l->seen) {
        l->seen = now;
        l->held_rounds = 0;
        busy = true;
        continue;
      }
      if (now % 2 == 1) {
        // The same work has held the leader for a whole round: it waits, or
        // has run for long. At the cap the loop waits; the next round tries
        // again.
        busy = true;
        if (!process::ThreadMayBeWaiting(l->leader_id.load()) && !RanLongLocked(l.get())) {
          continue;
        }
        HandOverLocked(l.get(), now);
        l->seen = l->work.load();
        l->held_rounds = 0;
      }
    }
    if (busy) continue;
    // Nothing happened for a whole round: sleep until work comes. Enter
    // moves a count on before it looks at the flag, so one of the two sees
    // the other.
    monitor_asleep_ = true;
    bool moved = false;
    for (auto& l : loops_) moved = moved || l->work.load() != l->seen;
    if (moved) {
      monitor_asleep_ = false;
      continue;
    }
    monitor_cv_.Wait(&mu_, [&]() REQUIRES(mu_) { return !monitor_asleep_.load() || stopped_; });
    for (auto& l : loops_) l->seen = l->work.load();
  }
}

bool WorkerPool::RanLongLocked(Loop* loop) {
  int64_t cpu = process::ThreadCpuTime(loop->leader_id.load());
  if (loop->held_rounds++ == 0) loop->held_cpu = cpu;
  if (cpu < 0 || loop->held_cpu < 0) return loop->held_rounds >= options_.busy_rounds;
  // The first look comes up to a round after the work began.
  auto ran = std::chrono::nanoseconds(cpu - loop->held_cpu) + options_.stall;
  return ran >= options_.stall * options_.busy_rounds;
}

void WorkerPool::JoinAll() {
  std::thread monitor;
  {
    MutexLock lock(&mu_);
    stopped_ = true;
    for (Thread* t : free_) t->cv.NotifyOne();
    monitor_cv_.NotifyOne();
    monitor.swap(monitor_);
  }
  if (monitor.joinable()) monitor.join();
  // The monitor starts no thread now, and a loop's thread is started before
  // Run leads, so the list is final; the threads are joined without the
  // lock, which they need to end.
  std::vector<std::thread*> running;
  {
    MutexLock lock(&mu_);
    for (auto& t : threads_) running.push_back(&t.thread);
  }
  for (std::thread* t : running) {
    if (t->joinable()) t->join();
  }
  MutexLock lock(&mu_);
  threads_.clear();
  free_.clear();
  for (auto& l : loops_) {
    l->leader = nullptr;
    l->ended = false;
  }
}

size_t WorkerPool::threads() const {
  MutexLock lock(&mu_);
  return alive_;
}

}  // namespace tavrelin::http
