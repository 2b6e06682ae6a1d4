// The thread's spares reached from a fiber that moves between threads:
// each take and give reaches the slot of the thread that the fiber runs
// on at that moment, never the one it ran on before its switch.
#include "platform/http/server/thread_spares.h"

#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace tavrelin::http {
namespace {

// What the fiber took and found, on each side of its move.
struct Seen {
  Exchange* exchange_on_a = nullptr;
  boost::beast::flat_buffer* buffer_on_b = nullptr;
  fiber::Fiber* fiber_on_b = nullptr;
};

void Body(void* arg) {
  auto* seen = static_cast<Seen*>(arg);
  // On thread A: takes A's exchange and holds it across the move.
  std::unique_ptr<Exchange> ex = TakeSpareExchange();
  seen->exchange_on_a = ex.get();
  fiber::Fiber::Suspend();
  // On thread B: the exchange goes to B; B's buffer and fiber are the ones
  // found, and go back to B.
  GiveSpareExchange(std::move(ex));
  std::unique_ptr<boost::beast::flat_buffer> buf = TakeSpareBuffer();
  seen->buffer_on_b = buf.get();
  GiveSpareBuffer(std::move(buf));
  std::unique_ptr<fiber::Fiber> f = TakeSpareFiber();
  seen->fiber_on_b = f.get();
  GiveSpareFiber(std::move(f));
}

std::unique_ptr<fiber::Fiber> NewFiber() {
  Error err;
  std::unique_ptr<fiber::Fiber> f = fiber::Fiber::Create(256 << 10, &err);
  EXPECT_TRUE(f) << err.text();
  return f;
}

TEST(ThreadSpares, AFiberThatMovesReachesTheSparesOfItsThreadNow) {
  Seen seen;
  std::unique_ptr<fiber::Fiber> mover = NewFiber();
  ASSERT_TRUE(mover);
  mover->Start(&Body, &seen);
  std::promise<void> b_done;
  std::shared_future<void> b_finished = b_done.get_future().share();
  std::promise<void> a_parked;

  Exchange* a_exchange = nullptr;
  boost::beast::flat_buffer* a_buffer = nullptr;
  std::thread a([&] {
    auto ex = std::make_unique<Exchange>();
    auto buf = std::make_unique<boost::beast::flat_buffer>();
    a_exchange = ex.get();
    a_buffer = buf.get();
    GiveSpareExchange(std::move(ex));
    GiveSpareBuffer(std::move(buf));
    EXPECT_FALSE(mover->Resume());  // the fiber takes A's exchange and parks
    EXPECT_EQ(TakeSpareExchange(), nullptr);
    a_parked.set_value();
    b_finished.wait();
    // A's buffer stayed where it was; the exchange did not come back here.
    EXPECT_EQ(TakeSpareBuffer().get(), a_buffer);
    EXPECT_EQ(TakeSpareExchange(), nullptr);
    EXPECT_EQ(TakeSpareFiber(), nullptr);
    ReleaseSpares();
    fiber::ReleaseThread();
  });
  a_parked.get_future().wait();

  std::thread b([&] {
    auto buf = std::make_unique<boost::beast::flat_buffer>();
    boost::beast::flat_buffer* b_buffer = buf.get();
    GiveSpareBuffer(std::move(buf));
    std::unique_ptr<fiber::Fiber> spare = NewFiber();
    fiber::Fiber* b_fiber = spare.get();
    GiveSpareFiber(std::move(spare));
    EXPECT_TRUE(mover->Resume());  // resumed here, the fiber ends
    EXPECT_EQ(seen.buffer_on_b, b_buffer);
    EXPECT_EQ(seen.fiber_on_b, b_fiber);
    EXPECT_EQ(TakeSpareExchange().get(), a_exchange);
    EXPECT_EQ(TakeSpareBuffer().get(), b_buffer);
    EXPECT_EQ(TakeSpareFiber().get(), b_fiber);
    ReleaseSpares();
    fiber::ReleaseThread();
  });
  b.join();
  b_done.set_value();
  a.join();
  EXPECT_EQ(seen.exchange_on_a, a_exchange);
}

}  // namespace
}  // namespace tavrelin::http
