// WorkerPool: the threads that run the server's event loop and its
// connections. One thread at a time, the leader, runs the loop, and it serves
// a connection that becomes ready itself, with blocking I/O, so that a busy
// server passes no work between threads. Work is bracketed by Enter and
// Leave. A monitor thread watches the leader: when one piece of work has
// held it for `stall` (a slow handler, a slow client), another thread takes
// over the loop (a free one, else a new one) and the old leader finishes its
// work on its own. A free thread that has had nothing to do for a while
// ends.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

namespace tavrelin::http {

class WorkerPool {
 public:
  // `at_thread_end` runs on each thread of the pool when it stops running
  // the loop for good (to free what the thread keeps for itself).
  explicit WorkerPool(boost::asio::io_context& io, std::function<void()> at_thread_end = nullptr,
                      std::chrono::microseconds stall = std::chrono::milliseconds(1),
                      std::chrono::milliseconds idle_exit = std::chrono::seconds(30))
      : io_(io), at_thread_end_(std::move(at_thread_end)), stall_(stall), idle_exit_(idle_exit) {}
  ~WorkerPool() { JoinAll(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Run runs the loop on the calling thread, and on more threads as work
  // needs them, until the loop runs out of work; it returns once every
  // thread has ended.
  void Run();
  // Enter tells that the calling loop thread starts work that may block,
  // Leave (with Enter's result) that it is done.
  uint64_t Enter();
  void Leave(uint64_t token);
  // Threads alive now (for tests and measurements).
  size_t threads() const;

  // ThreadStarter starts a thread that runs `body`, or throws
  // std::system_error when the system refuses one, as std::thread does.
  // When a thread cannot start, the pool goes on with the threads it has.
  using ThreadStarter = std::function<std::thread(std::function<void()> body)>;
  // SetThreadStarter replaces how the pool starts threads (tests use it to
  // refuse some); call it before Run.
  void SetThreadStarter(ThreadStarter start) { start_thread_ = std::move(start); }

 private:
  struct Thread {
    std::condition_variable cv;
    std::thread thread;  // empty for the thread that called Run
    bool ended = false;
  };
  // Loop is one thread's life: lead when chosen, else wait to be chosen.
  void Loop(Thread* self, bool may_end);
  void Monitor();
  // HandOverLocked makes a free thread, or a new one, the leader.
  void HandOverLocked();
  void JoinAll();
  // StartThread starts a thread of the pool; false, logged, when the system
  // refuses one.
  bool StartThread(std::thread* out, std::function<void()> body);

  boost::asio::io_context& io_;
  ThreadStarter start_thread_;
  std::function<void()> at_thread_end_;
  std::chrono::microseconds stall_;
  std::chrono::milliseconds idle_exit_;
  // work_ counts the leader's work: odd while it is in work. Leave and a
  // hand-over both move it on by one from that odd value; only one succeeds.
  std::atomic<uint64_t> work_{0};
  std::atomic<Thread*> leader_{nullptr};
  std::atomic<bool> monitor_asleep_{false};

  mutable std::mutex mu_;  // guards what follows
  std::condition_variable monitor_cv_;
  std::list<Thread> threads_;
  std::vector<Thread*> free_;  // a stack: the last one freed is chosen first
  std::thread monitor_;
  size_t alive_ = 0;
  bool stopped_ = false;
  bool start_failed_ = false;  // the last thread start was refused (logged once)
};

}  // namespace tavrelin::http
