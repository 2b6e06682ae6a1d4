// Mutex, MutexLock and CondVar: std::mutex, its scoped lock and a condition
// variable with the annotations of thread_annotations.h, so that the
// compiler can check what each lock guards (the standard library's own
// mutex carries none). A Mutex that is taken spins a little before it
// sleeps.
#pragma once

#include <condition_variable>
#include <mutex>
#include <utility>

#include "platform/thread_annotations.h"

namespace tavrelin {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Lock tries for a while before it waits in the system: the program's
  // locks are held for microseconds, and a thread put to sleep on one costs
  // a switch away and a wake-up, and stops the connections of its loop
  // meanwhile.
  void Lock() ACQUIRE() {
    for (int i = 0; i < kSpins; ++i) {
      if (mu_.try_lock()) return;
      CpuRelax();
    }
    mu_.lock();
  }
  void Unlock() RELEASE() { mu_.unlock(); }

  // native is the standard mutex, for a condition variable; the caller
  // holds this Mutex while it waits.
  std::mutex& native() { return mu_; }

 private:
  // kSpins tries take a few microseconds.
  static constexpr int kSpins = 100;

  // CpuRelax tells the processor that this thread is waiting in a loop.
  static void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  }

  std::mutex mu_;
};

// MutexLock holds `mu` from its construction to the end of its scope, but
// for the stretches between Unlock and Lock.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex* mu) ACQUIRE(mu) : mu_(mu) { mu_->Lock(); }
  ~MutexLock() RELEASE() {
    if (held_) mu_->Unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void Unlock() RELEASE() {
    mu_->Unlock();
    held_ = false;
  }
  void Lock() ACQUIRE() {
    mu_->Lock();
    held_ = true;
  }

 private:
  Mutex* mu_;
  bool held_ = true;
};

// CondVar is a condition variable for a Mutex: the waits take the Mutex,
// which the caller holds, so the compiler sees that it is held.
class CondVar {
 public:
  // Wait waits until `done()` holds; WaitFor at most `timeout`, telling
  // whether `done()` held at the end. `done` runs with `mu` held.
  template <typename Pred>
  void Wait(Mutex* mu, Pred done) REQUIRES(mu) {
    std::unique_lock<std::mutex> lock(mu->native(), std::adopt_lock);
    cv_.wait(lock, std::move(done));
    lock.release();
  }
  template <typename Duration, typename Pred>
  bool WaitFor(Mutex* mu, Duration timeout, Pred done) REQUIRES(mu) {
    std::unique_lock<std::mutex> lock(mu->native(), std::adopt_lock);
    bool held = cv_.wait_for(lock, timeout, std::move(done));
    lock.release();
    return held;
  }
  // WaitFor without a condition waits at most `timeout` for a notification
  // (or a spurious wake-up).
  template <typename Duration>
  void WaitFor(Mutex* mu, Duration timeout) REQUIRES(mu) {
    std::unique_lock<std::mutex> lock(mu->native(), std::adopt_lock);
    cv_.wait_for(lock, timeout);
    lock.release();
  }
  void NotifyOne() { cv_.notify_one(); }
  void NotifyAll() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

}  // namespace tavrelin
