// Linux stacks: a body that overflows its stack faults on the guard page,
// and a suspended body holds no memory for the depth it no longer uses.
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "platform/fiber/fiber.h"

namespace tavrelin::fiber {
namespace {

int Forever(int n) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(n);
  if (n < 0) return 0;  // never: the recursion ends on the guard page
  return Forever(n + 1) + frame[0];
}

void Overflow(void*) { (void)Forever(0); }

TEST(FiberLinuxDeathTest, OverflowFaultsOnTheGuardPage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Error err;
        auto f = Fiber::Create(64 << 10, &err);
        f->Start(Overflow, nullptr);
        f->Resume();
      },
      "");
}

long ResidentKiB() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * sysconf(_SC_PAGESIZE) / 1024;
}

int Touch(size_t depth) {
  volatile char frame[4096];
  for (size_t i = 0; i < sizeof frame; i += 512) frame[i] = 1;
  if (depth <= sizeof frame) return frame[0];
  return Touch(depth - sizeof frame) + frame[512];
}

struct Depths {
  long deep_kib = 0;
};

void DeepThenSuspend(void* arg) {
  (void)Touch(768 << 10);
  static_cast<Depths*>(arg)->deep_kib = ResidentKiB();
  Fiber::Suspend();
}

TEST(FiberLinux, SuspendedBodyGivesBackUnusedStack) {
  Error err;
  auto f = Fiber::Create(1 << 20, &err);
  ASSERT_TRUE(f) << err.text();
  Depths d;
  f->Start(DeepThenSuspend, &d);
  ASSERT_FALSE(f->Resume());
  long after = ResidentKiB();
  EXPECT_GT(d.deep_kib - after, 512)
      << "resident while deep " << d.deep_kib << " KiB, suspended " << after << " KiB";
  EXPECT_TRUE(f->Resume());
}

}  // namespace
}  // namespace tavrelin::fiber
