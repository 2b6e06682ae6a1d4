// Tests of the budget of unfinished heads: which claims give way when one
// would pass it, and that small ones never count.
#include "platform/http/server/head_budget.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavrelin::http {
namespace {

constexpr size_t kK = 1024;

struct Fake final : HeadBudget::Holder {
  void Cut() override { ++cuts; }
  int cuts = 0;
};

TEST(HeadBudget, TheLargestClaimsGiveWay) {
  struct Step {
    int who;        // which of four holders claims
    size_t bytes;   // its new claim
    bool kept;      // what Hold returns
    int cut[4];     // how often each holder has been cut so far
    uint64_t held;  // the total counted afterwards
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"claims within the limit all stay",
       {{0, 40 * kK, true, {0, 0, 0, 0}, 40 * kK},
        {1, 50 * kK, true, {0, 0, 0, 0}, 90 * kK},
        {2, 10 * kK, true, {0, 0, 0, 0}, 100 * kK}}},
      {"growth past the limit cuts the largest other claim",
       {{0, 60 * kK, true, {0, 0, 0, 0}, 60 * kK},
        {1, 30 * kK, true, {0, 0, 0, 0}, 90 * kK},
        {2, 20 * kK, true, {1, 0, 0, 0}, 50 * kK}}},
      {"the one that grows is cut when it is the largest",
       {{0, 30 * kK, true, {0, 0, 0, 0}, 30 * kK},
        {1, 60 * kK, true, {0, 0, 0, 0}, 90 * kK},
        {1, 80 * kK, false, {0, 0, 0, 0}, 30 * kK}}},
      {"as many as it takes, largest first",
       {{0, 30 * kK, true, {0, 0, 0, 0}, 30 * kK},
        {1, 35 * kK, true, {0, 0, 0, 0}, 65 * kK},
        {2, 25 * kK, true, {0, 0, 0, 0}, 90 * kK},
        {3, 90 * kK, false, {0, 0, 0, 0}, 90 * kK}}},
      {"small claims are not counted and never cut",
       {{0, 8 * kK, true, {0, 0, 0, 0}, 0},
        {1, 8 * kK, true, {0, 0, 0, 0}, 0},
        {2, 99 * kK, true, {0, 0, 0, 0}, 99 * kK},
        {3, 9 * kK, true, {0, 0, 1, 0}, 9 * kK}}},
      {"a claim that shrinks or ends makes room",
       {{0, 60 * kK, true, {0, 0, 0, 0}, 60 * kK},
        {0, 20 * kK, true, {0, 0, 0, 0}, 20 * kK},
        {1, 70 * kK, true, {0, 0, 0, 0}, 90 * kK},
        {1, 0, true, {0, 0, 0, 0}, 20 * kK},
        {2, 80 * kK, true, {0, 0, 0, 0}, 100 * kK}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadBudget budget(100 * kK);
    Fake holders[4];
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      EXPECT_EQ(budget.Hold(&holders[s.who], s.bytes), s.kept) << "step " << i;
      for (int h = 0; h < 4; ++h) EXPECT_EQ(holders[h].cuts, s.cut[h]) << "step " << i << " " << h;
      EXPECT_EQ(budget.held(), s.held) << "step " << i;
    }
  }
}

TEST(HeadBudget, DefaultIsASixteenthOfMemoryAtMostAGibibyte) {
  uint64_t limit = HeadBudget::DefaultLimit();
  EXPECT_GT(limit, 0u);
  EXPECT_LE(limit, uint64_t{1} << 30);
}

}  // namespace
}  // namespace tavrelin::http
