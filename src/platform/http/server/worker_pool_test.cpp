// Tests of WorkerPool: work that holds its thread hands the loop to another
// one, the thread cap holds, idle threads end, a pool whose threads cannot
// start goes on with those it has, and Run returns once the loops run out of
// work.
#include "platform/http/server/worker_pool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

namespace tavrelin::http {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Gate holds back the work posted through it until opened, and counts what
// has started and finished.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(mu_);
    open_ = true;
    cv_.notify_all();
  }
  // Blocking posts work that enters the pool and waits for the gate.
  void Blocking(asio::io_context& io, WorkerPool& pool) {
    asio::post(io, [this, &pool] {
      uint64_t t = pool.Enter();
      std::unique_lock<std::mutex> lock(mu_);
      ++started_;
      cv_.notify_all();
      cv_.wait(lock, [&] { return open_; });
      ++finished_;
      cv_.notify_all();
      lock.unlock();
      pool.Leave(t);
    });
  }
  // Quick posts work that only counts.
  void Quick(asio::io_context& io) {
    asio::post(io, [this] {
      std::lock_guard<std::mutex> lock(mu_);
      ++quick_;
      cv_.notify_all();
    });
  }
  void WaitStarted(int n) {
    Wait([&] { return started_ >= n; });
  }
  void WaitQuick(int n) {
    Wait([&] { return quick_ >= n; });
  }
  void WaitFinished(int n) {
    Wait([&] { return finished_ >= n; });
  }
  int started() {
    std::lock_guard<std::mutex> lock(mu_);
    return started_;
  }
  int quick() {
    std::lock_guard<std::mutex> lock(mu_);
    return quick_;
  }

 private:
  template <typename Pred>
  void Wait(Pred pred) {
    std::unique_lock<std::mutex> lock(mu_);
    ASSERT_TRUE(cv_.wait_for(lock, 30s, pred)) << "the pool never got there";
  }
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
  int started_ = 0, finished_ = 0, quick_ = 0;
};

// Pool runs a WorkerPool over `n` loops on a thread of its own until
// destroyed.
class Pool {
 public:
  explicit Pool(size_t n, WorkerPool::Options options = {}) : ios_(n) {
    std::vector<asio::io_context*> loops;
    for (auto& io : ios_) {
      loops.push_back(&io);
      guards_.push_back(asio::make_work_guard(io));
    }
    pool_ = std::make_unique<WorkerPool>(loops, nullptr, std::move(options));
    runner_ = std::thread([this] { pool_->Run(); });
  }
  ~Pool() { Stop(); }
  // Stop lets the loops run out of work and waits for Run to return.
  void Stop() {
    guards_.clear();
    if (runner_.joinable()) runner_.join();
  }
  asio::io_context& io(size_t i = 0) { return ios_[i]; }
  WorkerPool& pool() { return *pool_; }

 private:
  std::vector<asio::io_context> ios_;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards_;
  std::unique_ptr<WorkerPool> pool_;
  std::thread runner_;
};

// WaitFor polls `pred` until it holds (the pool's thread count has no event).
template <typename Pred>
bool WaitFor(Pred pred) {
  for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(1ms)) {
    if (pred()) return true;
  }
  return false;
}

TEST(WorkerPool, LoopGoesOnWhileItsLeaderBlocks) {
  for (size_t loops : {1, 3}) {
    SCOPED_TRACE(loops);
    Pool p(loops);
    Gate gate;
    for (size_t i = 0; i < loops; ++i) gate.Blocking(p.io(i), p.pool());
    gate.WaitStarted(static_cast<int>(loops));
    for (size_t i = 0; i < loops; ++i) gate.Quick(p.io(i));
    gate.WaitQuick(static_cast<int>(loops));
    gate.Open();
    gate.WaitFinished(static_cast<int>(loops));
  }
}

// Work that computes rather than waits keeps its loop for a few rounds
// only: the spinning work below ends once other work on its loop has run.
TEST(WorkerPool, LoopGoesOnWhileItsLeaderComputes) {
  Pool p(1);
  std::atomic<bool> released{false};
  std::atomic<bool> spun{false};
  asio::post(p.io(), [&] {
    uint64_t t = p.pool().Enter();
    while (!released.load()) {
    }
    spun = true;
    p.pool().Leave(t);
  });
  asio::post(p.io(), [&] { released = true; });
  EXPECT_TRUE(WaitFor([&] { return spun.load(); }));
}

TEST(WorkerPool, ThreadCapHolds) {
  WorkerPool::Options o;
  o.max_threads = 2;
  Pool p(1, o);
  Gate first, second;
  first.Blocking(p.io(), p.pool());
  second.Blocking(p.io(), p.pool());
  second.WaitStarted(1);
  first.WaitStarted(1);
  // Both threads are held: the loop waits rather than start a third.
  first.Quick(p.io());
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(first.quick(), 0);
  EXPECT_EQ(p.pool().threads(), 2u);
  // A thread that comes free takes the loop over.
  first.Open();
  first.WaitQuick(1);
  EXPECT_LE(p.pool().threads(), 2u);
  second.Open();
  second.WaitFinished(1);
}

TEST(WorkerPool, IdleThreadsEnd) {
  WorkerPool::Options o;
  o.idle_exit = 20ms;
  Pool p(2, o);
  Gate gate;
  for (int i = 0; i < 4; ++i) gate.Blocking(p.io(i % 2), p.pool());
  gate.WaitStarted(4);
  EXPECT_GE(p.pool().threads(), 4u);
  gate.Open();
  gate.WaitFinished(4);
  // One leader per loop stays, and the thread that called Run, which is
  // the caller's to end.
  EXPECT_TRUE(WaitFor([&] { return p.pool().threads() <= 3; })) << p.pool().threads();
}

TEST(WorkerPool, RunReturnsWhenTheLoopsRunOutOfWork) {
  Pool p(3);
  Gate gate;
  for (int i = 0; i < 6; ++i) gate.Blocking(p.io(i % 3), p.pool());
  gate.WaitStarted(6);
  gate.Open();
  p.Stop();
  EXPECT_EQ(p.pool().threads(), 0u);
}

TEST(WorkerPool, ThreadStartFailures) {
  struct Case {
    const char* name;
    int allowed;  // thread starts that succeed before the system refuses them
  } cases[] = {
      {"no thread at all, not even the monitor", 0},
      {"the monitor, then no more", 1},
      {"the monitor and one more", 2},
      {"every start", 1000},
  };
  for (const Case& c : cases) {
    asio::io_context io;
    auto guard = asio::make_work_guard(io);
    WorkerPool pool(io, nullptr, 200us);
    std::atomic<int> started{0}, refused{0};
    pool.SetThreadStarter([&](std::function<void()> body) {
      if (started.load() >= c.allowed) {
        ++refused;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread");
      }
      ++started;
      return std::thread(std::move(body));
    });
    // Each piece of work holds its thread until what the case looks for has
    // happened (a refused start, or a loop handed over), so that the
    // leaders overlap however slowly the system starts threads; a time
    // limit keeps a fault from hanging the test.
    auto seen = [&] {
      if (c.allowed == 0) return true;
      return c.allowed < 1000 ? refused.load() > 0 : started.load() > 1;
    };
    constexpr int kWork = 4;
    std::atomic<int> done{0};
    for (int i = 0; i < kWork; ++i) {
      asio::post(io, [&] {
        uint64_t token = pool.Enter();
        auto limit = std::chrono::steady_clock::now() + 10s;
        while (!seen() && std::chrono::steady_clock::now() < limit) {
          std::this_thread::sleep_for(1ms);
        }
        pool.Leave(token);
        if (++done == kWork) guard.reset();
      });
    }
    pool.Run();
    EXPECT_EQ(done.load(), kWork) << c.name;
    EXPECT_EQ(pool.threads(), 0u) << c.name;
    if (c.allowed >= 1 && c.allowed < 1000) {
      EXPECT_GT(refused.load(), 0) << c.name;
    }
    if (c.allowed == 1000) {
      EXPECT_GT(started.load(), 1) << c.name;  // the loop was handed over
    }
  }
}

}  // namespace
}  // namespace tavrelin::http
