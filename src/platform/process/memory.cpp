// ReleaseFreeMemorySoon (see memory.h): one thread that trims the heap when
// asked, then sleeps for a second, so that asking often (each close of a
// connection that held a long head) costs the asker a lock and a signal,
// and the trim itself at most one run a second, away from the loops.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/process/memory.h"

namespace tavrelin::process {
namespace {

struct Releaser {
  std::mutex mu;
  std::condition_variable asked_cv;
  bool asked = false;
  bool started = false;
};

// The thread lives until the process ends and waits on this state, so it
// is never destroyed (a static object's destructor would run under it).
Releaser& TheReleaser() {
  static Releaser* r = new Releaser;
  return *r;
}

void Run(Releaser* r) {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(r->mu);
      r->asked_cv.wait(lock, [r] { return r->asked; });
      r->asked = false;
    }
    ReleaseFreeMemory();
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

}  // namespace

void ReleaseFreeMemorySoon() {
  if (!AllocatorKeepsFreeMemory()) return;
  Releaser& r = TheReleaser();
  std::lock_guard<std::mutex> lock(r.mu);
  r.asked = true;
  if (!r.started) {
    // Without a thread of its own the memory stays with the allocator,
    // which hands it out again: nothing is lost but the trim.
    try {
      std::thread(Run, &r).detach();
      r.started = true;
    } catch (const std::system_error&) {
      return;
    }
  }
  r.asked_cv.notify_one();
}

}  // namespace tavrelin::process
