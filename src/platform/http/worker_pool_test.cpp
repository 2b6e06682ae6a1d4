// Tests of WorkerPool: work that holds its thread hands the loop to another
// one, and a pool whose threads cannot start goes on with those it has.
#include "platform/http/worker_pool.h"

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

namespace tavrelin::http {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;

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
    // Each piece of work holds its thread long enough for the monitor to
    // hand the loop over, or to try.
    constexpr int kWork = 4;
    std::atomic<int> done{0};
    for (int i = 0; i < kWork; ++i) {
      asio::post(io, [&] {
        uint64_t token = pool.Enter();
        std::this_thread::sleep_for(20ms);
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
