// The fiber seam on every system: bodies that suspend and resume in order,
// a fiber reused body after body, bodies that move between threads, many
// fibers at once, deep stacks and exceptions inside a body.
#include "platform/fiber/fiber.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tavrelin::fiber {
namespace {

constexpr size_t kStack = 256 << 10;

std::unique_ptr<Fiber> MakeFiber(size_t stack = kStack) {
  Error err;
  std::unique_ptr<Fiber> f = Fiber::Create(stack, &err);
  EXPECT_TRUE(f) << err.text();
  return f;
}

struct Steps {
  std::string log;
  Fiber* seen = nullptr;
};

void TwoSuspends(void* arg) {
  auto* s = static_cast<Steps*>(arg);
  s->seen = Fiber::Current();
  s->log += "a";
  Fiber::Suspend();
  s->log += "b";
  Fiber::Suspend();
  s->log += "c";
}

TEST(Fiber, SuspendsAndResumesInOrderAndIsReused) {
  std::unique_ptr<Fiber> f = MakeFiber();
  EXPECT_EQ(Fiber::Current(), nullptr);
  for (int round = 0; round < 3; ++round) {
    Steps s;
    f->Start(TwoSuspends, &s);
    EXPECT_FALSE(f->Resume());
    EXPECT_EQ(s.log, "a");
    EXPECT_FALSE(f->Resume());
    EXPECT_EQ(s.log, "ab");
    EXPECT_TRUE(f->Resume());
    EXPECT_EQ(s.log, "abc");
    EXPECT_EQ(s.seen, f.get());
    EXPECT_EQ(Fiber::Current(), nullptr);
  }
}

// Hops records the thread that each resumption of the body ran on.
struct Hops {
  std::vector<std::thread::id> threads;
  int locals = 0;
};

void RecordThreads(void* arg) {
  auto* h = static_cast<Hops*>(arg);
  int local = 7;  // lives on the fiber's stack across the hops
  for (int i = 0; i < 4; ++i) {
    h->threads.push_back(std::this_thread::get_id());
    local += i;
    Fiber::Suspend();
  }
  h->locals = local;
}

TEST(Fiber, BodyMovesBetweenThreads) {
  std::unique_ptr<Fiber> f = MakeFiber();
  Hops h;
  f->Start(RecordThreads, &h);
  std::vector<std::thread::id> resumers;
  bool done = false;
  while (!done) {
    std::thread t([&] {
      resumers.push_back(std::this_thread::get_id());
      done = f->Resume();
      ReleaseThread();
    });
    t.join();
  }
  ASSERT_EQ(resumers.size(), 5u);
  ASSERT_EQ(h.threads.size(), 4u);
  for (size_t i = 0; i < h.threads.size(); ++i) EXPECT_EQ(h.threads[i], resumers[i]);
  EXPECT_EQ(h.locals, 7 + 0 + 1 + 2 + 3);
}

// Shared is what the bodies of many fibers update under a lock.
struct Shared {
  std::mutex mu;
  long sum = 0;
};

struct Worker {
  Shared* shared;
  int id;
};

void AddInSteps(void* arg) {
  auto* w = static_cast<Worker*>(arg);
  for (int i = 0; i < 10; ++i) {
    {
      std::lock_guard<std::mutex> lock(w->shared->mu);
      w->shared->sum += w->id;
    }
    Fiber::Suspend();
  }
}

// Four threads take turns at 64 fibers, each fiber resumed by whichever
// thread comes next: the sanitizers must follow every switch.
TEST(Fiber, ManyFibersOnManyThreads) {
  constexpr int kFibers = 64;
  Shared shared;
  std::vector<std::unique_ptr<Fiber>> fibers;
  std::vector<Worker> workers(kFibers);
  std::vector<std::atomic<bool>> taken(kFibers);
  for (int i = 0; i < kFibers; ++i) {
    workers[i] = {&shared, i};
    fibers.push_back(MakeFiber());
    fibers.back()->Start(AddInSteps, &workers[i]);
  }
  std::atomic<int> left{kFibers};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      while (left.load() > 0) {
        for (int i = 0; i < kFibers; ++i) {
          bool no = false;
          if (!taken[i].compare_exchange_strong(no, true)) continue;
          if (fibers[i] && fibers[i]->Resume()) {
            fibers[i].reset();
            --left;
          }
          taken[i] = false;
        }
      }
      ReleaseThread();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared.sum, 10L * (kFibers - 1) * kFibers / 2);
}

// Deep recurses using about `depth` bytes of stack and returns a value
// that depends on every frame.
int Deep(size_t depth) {
  volatile char frame[1024];
  for (size_t i = 0; i < sizeof frame; i += 64) frame[i] = static_cast<char>(depth);
  if (depth <= sizeof frame) return frame[0];
  return Deep(depth - sizeof frame) + frame[64];
}

struct DeepRun {
  size_t depth;
  int result = 0;
};

void RunDeep(void* arg) {
  auto* d = static_cast<DeepRun*>(arg);
  d->result = Deep(d->depth);
}

TEST(Fiber, BodyUsesMostOfItsStack) {
  std::unique_ptr<Fiber> f = MakeFiber(1 << 20);
  DeepRun d{768 << 10};
  f->Start(RunDeep, &d);
  EXPECT_TRUE(f->Resume());
  EXPECT_EQ(d.result, Deep(768 << 10));
}

void ThrowAndCatch(void* arg) {
  auto* out = static_cast<std::string*>(arg);
  try {
    Fiber::Suspend();
    throw std::runtime_error("inside");
  } catch (const std::exception& e) {
    *out = e.what();
  }
}

TEST(Fiber, ExceptionsInsideABody) {
  std::unique_ptr<Fiber> f = MakeFiber();
  std::string caught;
  f->Start(ThrowAndCatch, &caught);
  EXPECT_FALSE(f->Resume());
  EXPECT_TRUE(f->Resume());
  EXPECT_EQ(caught, "inside");
}

}  // namespace
}  // namespace tavrelin::fiber
