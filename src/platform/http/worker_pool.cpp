// WorkerPool (see worker_pool.h).
#include "platform/http/worker_pool.h"

namespace tavrelin::http {

void WorkerPool::ReapLocked(std::vector<std::thread>* out) {
  for (auto it : ended_) {
    out->push_back(std::move(*it));
    threads_.erase(it);
  }
  ended_.clear();
}

void WorkerPool::Submit(void* item) {
  std::vector<std::thread> done;
  {
    std::lock_guard<std::mutex> lock(mu_);
    queue_.push_back(item);
    if (free_ >= queue_.size()) {
      cv_.notify_one();
    } else {
      ReapLocked(&done);
      threads_.emplace_back();
      auto self = std::prev(threads_.end());
      *self = std::thread([this, self] { Loop(self); });
    }
  }
  for (auto& t : done) t.join();
}

void WorkerPool::Loop(std::list<std::thread>::iterator self) {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (queue_.empty()) {
      if (shutdown_) break;
      ++free_;
      bool woke = cv_.wait_for(lock, idle_exit_, [&] { return !queue_.empty() || shutdown_; });
      --free_;
      if (!woke) break;
      continue;
    }
    void* item = queue_.front();
    queue_.pop_front();
    lock.unlock();
    run_(item);
    lock.lock();
  }
  // Shutdown joins every thread itself; otherwise the next Submit does.
  if (!shutdown_) ended_.push_back(self);
}

void WorkerPool::Shutdown() {
  std::list<std::thread> all;
  {
    std::lock_guard<std::mutex> lock(mu_);
    shutdown_ = true;
    ended_.clear();
    all.swap(threads_);
    cv_.notify_all();
  }
  for (auto& t : all) {
    if (t.joinable()) t.join();
  }
}

size_t WorkerPool::threads() const {
  std::lock_guard<std::mutex> lock(mu_);
  return threads_.size() - ended_.size();
}

}  // namespace tavrelin::http
