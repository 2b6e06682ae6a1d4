// WorkerPool: threads that run connection work. It grows by one thread
// whenever work arrives and no thread is free, so slow work never holds up
// other work; a thread that has been free for a while ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrelin::http {

class WorkerPool {
 public:
  using Task = std::function<void(void*)>;

  // `run` is called on a worker for every item passed to Submit.
  explicit WorkerPool(Task run, std::chrono::milliseconds idle_exit = std::chrono::seconds(30))
      : run_(std::move(run)), idle_exit_(idle_exit) {}
  ~WorkerPool() { Shutdown(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Submit(void* item);
  // Shutdown runs what was submitted, then joins every thread.
  void Shutdown();
  // Threads alive now (for tests and measurements).
  size_t threads() const;

 private:
  void Loop(std::list<std::thread>::iterator self);
  void ReapLocked(std::vector<std::thread>* out);

  Task run_;
  std::chrono::milliseconds idle_exit_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<void*> queue_;
  std::list<std::thread> threads_;
  std::vector<std::list<std::thread>::iterator> ended_;
  size_t free_ = 0;
  bool shutdown_ = false;
};

}  // namespace tavrelin::http
