// WorkerPool: the threads that run the server's event loops and their
// connections. Each loop has one thread at a time, its leader, that runs it
// and serves a connection that becomes ready itself, with blocking I/O, so
// that a busy server passes no work between threads. Work is bracketed by
// Enter and Leave. A monitor thread watches the leaders: when one piece of
// work has held a leader for `stall` (a slow handler, a slow client),
// another thread takes over that loop (a free one, else a new one) and the
// old leader finishes its work on its own. A leader that is running, not
// waiting (it may only have lost its CPU for a moment), keeps the loop
// until its work has had `busy_rounds` rounds of CPU time (where the system
// tells a thread's CPU time; else for `busy_rounds` rounds): work that only
// shares its CPU with other threads is not handed over for that, which
// would add one more thread to share it. Threads never number more than
// `max_threads`: at the cap the loop waits for its leader, or for a thread
// to come free. A free thread that has had nothing to do for a while ends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace tavrelin::http {

class WorkerPool {
 public:
  struct Options {
    // max_threads caps the threads of the pool, the loops' leaders among
    // them; at least one per loop.
    size_t max_threads = 64;
    std::chrono::microseconds stall = std::chrono::milliseconds(1);
    unsigned busy_rounds = 10;
    std::chrono::milliseconds idle_exit = std::chrono::seconds(30);
  };

  // `at_thread_end` runs on each thread of the pool when it stops running
  // loops for good (to free what the thread keeps for itself).
  WorkerPool(std::vector<boost::asio::io_context*> loops, std::function<void()> at_thread_end,
             Options options);
  // A pool of one loop.
  explicit WorkerPool(boost::asio::io_context& io, std::function<void()> at_thread_end = nullptr,
                      std::chrono::microseconds stall = std::chrono::milliseconds(1))
      : WorkerPool({&io}, std::move(at_thread_end), Options{64, stall}) {}
  ~WorkerPool() { JoinAll(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Run runs the loops on the calling thread and on more threads as they
  // need them, until every loop runs out of work; it returns once every
  // thread has ended.
  void Run() EXCLUDES(mu_);

  // Enter tells that the calling leader starts work that may block, Leave
  // (with Enter's result, on the same thread) that it is done. Leave tells
  // whether the thread is still the loop's leader, the only one that runs
  // it: false when the loop was handed over meanwhile.
  uint64_t Enter() EXCLUDES(mu_);
  bool Leave(uint64_t token);
  // Threads alive now (for tests and measurements).
  size_t threads() const EXCLUDES(mu_);

  // ThreadStarter starts a thread that runs `body`, or throws
  // std::system_error when the system refuses one, as std::thread does.
  // When a thread cannot start, the pool goes on with the threads it has.
  using ThreadStarter = std::function<std::thread(std::function<void()> body)>;
  // SetThreadStarter replaces how the pool starts threads (tests use it to
  // refuse some); call it before Run.
  void SetThreadStarter(ThreadStarter start) { start_thread_ = std::move(start); }

 private:
  struct Thread;
  // Loop's and Thread's plain fields are guarded by the pool's mu_ (which
  // the compiler cannot name from inside them).
  struct Loop {
    boost::asio::io_context* io;
    // work counts the leader's work: odd while it is in work. Leave and a
    // hand-over both move it on by one from that odd value; only one wins.
    std::atomic<uint64_t> work{0};
    std::atomic<Thread*> leader{nullptr};
    std::atomic<uint64_t> leader_id{0};  // CurrentThreadId of the leader
    uint64_t seen = 0;                   // the monitor's last look at `work`
    unsigned held_rounds = 0;            // rounds that the same work has held the leader
    int64_t held_cpu = -1;               // the leader's CPU time when that began (ns)
    bool ended = false;
  };
  struct Thread {
    CondVar cv;
    std::thread thread;    // empty for the thread that called Run
    Loop* lead = nullptr;  // the loop it was chosen to lead
    bool ended = false;
  };
  // Life is one thread's life: lead when chosen, else wait to be chosen.
  void Life(Thread* self, bool may_end) EXCLUDES(mu_);
  void Monitor() EXCLUDES(mu_);
  // RanLongLocked counts one more round in which the same work has held the
  // running leader of `loop`, and tells whether it has now run for long.
  bool RanLongLocked(Loop* loop) REQUIRES(mu_);
  // HandOverLocked makes a free thread, or a new one, the leader of `loop`
  // if the loop's work `count` is still the same; false when no thread
  // could be had.
  bool HandOverLocked(Loop* loop, uint64_t count) REQUIRES(mu_);
  Thread* NewThreadLocked() REQUIRES(mu_);
  void JoinAll() EXCLUDES(mu_);
  // StartThread starts a thread of the pool; false, logged, when the system
  // refuses one.
  bool StartThread(std::thread* out, std::function<void()> body) REQUIRES(mu_);

  std::vector<std::unique_ptr<Loop>> loops_;
  std::function<void()> at_thread_end_;
  Options options_;
  ThreadStarter start_thread_;
  std::atomic<bool> monitor_asleep_{false};

  mutable Mutex mu_;
  CondVar monitor_cv_;
  std::list<Thread> threads_ GUARDED_BY(mu_);
  // free_ is a stack: the last one freed is chosen first.
  std::vector<Thread*> free_ GUARDED_BY(mu_);
  std::thread monitor_ GUARDED_BY(mu_);
  size_t alive_ GUARDED_BY(mu_) = 0;
  size_t ended_loops_ GUARDED_BY(mu_) = 0;
  bool stopped_ GUARDED_BY(mu_) = false;
  // start_failed_: the last thread start was refused (logged once).
  bool start_failed_ GUARDED_BY(mu_) = false;
};

}  // namespace tavrelin::http
