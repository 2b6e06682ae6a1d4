// WorkerPool on Linux, where a thread's CPU time is known: work that only
// shares its CPU with other threads keeps its loop, and work that has run
// long on the CPU is handed over.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "platform/http/server/worker_pool.h"
#include "platform/process/threads.h"

namespace tavrelin::http {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// OneCpu pins the calling thread, and every thread it starts meanwhile, to
// the CPU it runs on, and restores its affinity after.
class OneCpu {
 public:
  OneCpu() {
    sched_getaffinity(0, sizeof old_, &old_);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  ~OneCpu() { sched_setaffinity(0, sizeof old_, &old_); }

 private:
  cpu_set_t old_;
};

std::chrono::nanoseconds OwnCpuTime() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

TEST(WorkerPoolLinux, ThreadCpuTimeCountsRunningOnly) {
  int64_t before = process::ThreadCpuTime(process::CurrentThreadId());
  ASSERT_GE(before, 0);
  auto start = OwnCpuTime();
  while (OwnCpuTime() - start < 5ms) {
  }
  int64_t spun = process::ThreadCpuTime(process::CurrentThreadId());
  std::this_thread::sleep_for(20ms);
  int64_t slept = process::ThreadCpuTime(process::CurrentThreadId());
  EXPECT_GE(spun - before, 4'000'000);
  EXPECT_LT(slept - spun, 5'000'000);
}

// Work that needs `cpu` of CPU time on a CPU shared with `others` spinning
// threads: whether the pool took its loop from it.
bool HandedOver(std::chrono::milliseconds cpu, int others) {
  OneCpu pin;
  asio::io_context io;
  auto guard = asio::make_work_guard(io);
  WorkerPool pool(io);
  std::atomic<bool> stop{false};
  std::vector<std::thread> spinners;
  for (int i = 0; i < others; ++i) {
    spinners.emplace_back([&] {
      while (!stop.load()) {
      }
    });
  }
  std::atomic<bool> kept{false};
  asio::post(io, [&] {
    uint64_t t = pool.Enter();
    auto start = OwnCpuTime();
    while (OwnCpuTime() - start < cpu) {
    }
    kept = pool.Leave(t);
    guard.reset();
  });
  pool.Run();
  stop = true;
  for (auto& s : spinners) s.join();
  return !kept.load();
}

TEST(WorkerPoolLinux, SharingTheCpuIsNotRunningLong) {
  // Three threads beside it: 8 ms of CPU take over 30 ms, three times the
  // running time after which work is handed over.
  EXPECT_FALSE(HandedOver(8ms, 3));
  EXPECT_TRUE(HandedOver(30ms, 0));
}

}  // namespace
}  // namespace tavrelin::http
