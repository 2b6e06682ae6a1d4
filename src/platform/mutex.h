// Mutex and MutexLock: std::mutex and its scoped lock with the annotations
// of thread_annotations.h, so that the compiler can check what each lock
// guards (the standard library's own mutex carries none).
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/thread_annotations.h"

namespace tavrelin {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() { mu_.lock(); }
  void Unlock() RELEASE() { mu_.unlock(); }

  // native is the standard mutex, for a condition variable; the caller
  // holds this Mutex while it waits.
  std::mutex& native() { return mu_; }

 private:
  std::mutex mu_;
};

// MutexLock holds `mu` from its construction to the end of its scope.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex* mu) ACQUIRE(mu) : mu_(mu) { mu_->Lock(); }
  ~MutexLock() RELEASE() { mu_->Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex* mu_;
};

}  // namespace tavrelin
