// WorkerPool: threads that run connection work. Work goes straight to the
// thread that became free last (its cache is warm), woken on its own
// condition variable; when no thread is free a new one starts, so slow work
// never holds up other work. A thread that has been free for a while ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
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

  // Submit runs `item` on a free worker, or on a new one. Not after
  // Shutdown.
  void Submit(void* item);
  // Shutdown waits for the submitted items to finish, then joins every
  // thread.
  void Shutdown();
  // Threads alive now (for tests and measurements).
  size_t threads() const;

 private:
  struct Worker {
    std::condition_variable cv;
    void* item = nullptr;  // set by Submit, taken by the worker
    std::thread thread;
    bool ended = false;
  };
  void Loop(Worker* w);
  void ReapLocked(std::vector<std::thread>* out);

  Task run_;
  std::chrono::milliseconds idle_exit_;
  mutable std::mutex mu_;
  std::list<Worker> workers_;
  std::vector<Worker*> free_;  // a stack: the last one freed is used first
  size_t ended_ = 0;
  bool shutdown_ = false;
};

}  // namespace tavrelin::http
