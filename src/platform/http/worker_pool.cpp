// WorkerPool (see worker_pool.h).
#include "platform/http/worker_pool.h"

#include <algorithm>

namespace tavrelin::http {

void WorkerPool::ReapLocked(std::vector<std::thread>* out) {
  if (ended_ == 0) return;
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->ended) {
      out->push_back(std::move(it->thread));
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
  ended_ = 0;
}

void WorkerPool::Submit(void* item) {
  std::vector<std::thread> done;
  Worker* wake = nullptr;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!free_.empty()) {
      wake = free_.back();
      free_.pop_back();
      wake->item = item;
    } else {
      ReapLocked(&done);
      Worker& w = workers_.emplace_back();
      w.item = item;
      w.thread = std::thread([this, &w] { Loop(&w); });
    }
  }
  // Woken outside the lock, so that the worker does not run into it at
  // once; it cannot end meanwhile, as it holds an item.
  if (wake) wake->cv.notify_one();
  for (auto& t : done) t.join();
}

void WorkerPool::Loop(Worker* w) {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    // A new thread starts with its item; a free one waits for the next.
    if (!w->item) {
      if (shutdown_) break;
      free_.push_back(w);
      bool woke = w->cv.wait_for(lock, idle_exit_, [&] { return w->item || shutdown_; });
      if (!w->item) {
        free_.erase(std::find(free_.begin(), free_.end(), w));
        if (!woke || shutdown_) break;
        continue;
      }
    }
    void* item = w->item;
    w->item = nullptr;
    lock.unlock();
    run_(item);
    lock.lock();
  }
  // Shutdown joins every thread itself; otherwise the next Submit does.
  if (!shutdown_) {
    w->ended = true;
    ++ended_;
  }
}

void WorkerPool::Shutdown() {
  std::list<Worker> all;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (shutdown_) return;
    shutdown_ = true;
    for (Worker* w : free_) w->cv.notify_one();
  }
  // Busy workers finish their item and then see the shutdown. The list is
  // not changed after shutdown, so it can be walked without the lock.
  for (auto& w : workers_) {
    if (w.thread.joinable()) w.thread.join();
  }
  std::lock_guard<std::mutex> lock(mu_);
  workers_.clear();
  free_.clear();
}

size_t WorkerPool::threads() const {
  std::lock_guard<std::mutex> lock(mu_);
  return workers_.size() - ended_;
}

}  // namespace tavrelin::http
