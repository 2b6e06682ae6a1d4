// Tests of the open-file cache: what it hands out, what it lets go of and
// when a descriptor is closed (here a made-up number recorded as closed).
#include "platform/fs/open_file_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrelin::fs {
namespace {

std::vector<int> closed;
void RecordClose(int fd) { closed.push_back(fd); }

FileIdentity Id(uint64_t ino, int64_t ctime_ns = 1) {
  FileIdentity id;
  id.dev = 1;
  id.ino = ino;
  id.size = 10;
  id.mtime_ns = 1;
  id.ctime_ns = ctime_ns;
  id.mode = 0100644;
  return id;
}

class OpenFileCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { closed.clear(); }
};

TEST_F(OpenFileCacheTest, HandsOutOnlyForTheSameIdentity) {
  OpenFileCache cache(4, &RecordClose);
  EXPECT_EQ(cache.Find("a", Id(1)), nullptr);
  EXPECT_EQ(cache.Keep("a", 10, Id(1))->fd(), 10);
  auto again = cache.Find("a", Id(1));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->fd(), 10);
  EXPECT_EQ(cache.Find("b", Id(1)), nullptr);  // another path, same file: not this entry
  again.reset();

  // Any change of identity (another file, or the same one changed) lets
  // the descriptor go.
  for (const FileIdentity& changed : {Id(2), Id(1, 2)}) {
    cache.Keep("a", 20, Id(1));
    closed.clear();
    EXPECT_EQ(cache.Find("a", changed), nullptr);
    EXPECT_EQ(closed, std::vector<int>{20});
    EXPECT_EQ(cache.Find("a", Id(1)), nullptr);  // gone, not kept for later
  }
  EXPECT_EQ(cache.size(), 0u);
}

TEST_F(OpenFileCacheTest, ClosesOnlyWhenTheLastBorrowerLetsGo) {
  OpenFileCache cache(4, &RecordClose);
  auto borrowed = cache.Keep("a", 10, Id(1));
  cache.Find("a", Id(2));  // dropped by the cache, still borrowed
  EXPECT_TRUE(closed.empty());
  EXPECT_EQ(borrowed->fd(), 10);
  borrowed.reset();
  EXPECT_EQ(closed, std::vector<int>{10});

  // Keeping a new descriptor for a path lets the old one go.
  closed.clear();
  cache.Keep("b", 11, Id(1));
  cache.Keep("b", 12, Id(2));
  EXPECT_EQ(closed, std::vector<int>{11});
  EXPECT_EQ(cache.Find("b", Id(2))->fd(), 12);
}

TEST_F(OpenFileCacheTest, StaysWithinItsCapacity) {
  {
    OpenFileCache cache(3, &RecordClose);
    for (int fd = 0; fd < 10; ++fd) {
      std::string path(1, 'f');
      path += std::to_string(fd);
      cache.Keep(path, fd, Id(fd));
    }
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(closed.size(), 7u);
  }
  EXPECT_EQ(closed.size(), 10u);  // the cache closes the rest as it ends

  closed.clear();
  OpenFileCache none(0, &RecordClose);
  auto held = none.Keep("a", 5, Id(1));
  EXPECT_EQ(held->fd(), 5);
  EXPECT_EQ(none.size(), 0u);
  held.reset();
  EXPECT_EQ(closed, std::vector<int>{5});
}

// Bytes are kept only beside the descriptor of the very file they were
// read from, within the budget, and go with that descriptor.
TEST_F(OpenFileCacheTest, KeepsContentsBesideTheirFile) {
  OpenFileCache cache(4, &RecordClose, 25);
  const std::string ten(10, 'x');
  EXPECT_EQ(cache.KeepContents("a", Id(1), ten), nullptr);  // nothing kept for "a"
  cache.Keep("a", 10, Id(1));
  EXPECT_EQ(cache.KeepContents("a", Id(2), ten), nullptr);      // another file
  EXPECT_EQ(cache.KeepContents("a", Id(1), "short"), nullptr);  // not the whole file
  OpenFileCache::Contents kept = cache.KeepContents("a", Id(1), ten);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(*kept, ten);
  OpenFileCache::Contents found;
  ASSERT_NE(cache.Find("a", Id(1), &found), nullptr);
  EXPECT_EQ(found, kept);
  EXPECT_EQ(cache.KeepContents("a", Id(1), std::string(10, 'y')), kept);  // the first stays

  // The budget of 25 bytes has room for two files of 10.
  cache.Keep("b", 11, Id(2));
  cache.Keep("c", 12, Id(3));
  EXPECT_NE(cache.KeepContents("b", Id(2), ten), nullptr);
  EXPECT_FALSE(cache.RoomFor(10));
  EXPECT_EQ(cache.KeepContents("c", Id(3), ten), nullptr);
  EXPECT_EQ(cache.content_bytes(), 20u);

  // A changed file lets its bytes go with its descriptor, a new descriptor
  // for the path starts without any, and the budget has the room again.
  EXPECT_EQ(cache.Find("a", Id(1, 2), &found), nullptr);
  cache.Keep("b", 13, Id(2));
  EXPECT_EQ(cache.content_bytes(), 0u);
  ASSERT_NE(cache.Find("b", Id(2), &found), nullptr);
  EXPECT_EQ(found, nullptr);
  EXPECT_NE(cache.KeepContents("c", Id(3), ten), nullptr);
}

TEST(SettledAt, AFileLeftAloneForTheSettlingTime) {
  constexpr int64_t kNow = 1'700'000'000'000'000'000;
  const struct {
    const char* name;
    int64_t mtime_ns, ctime_ns;
    bool settled;
  } cases[] = {
      {"both long ago", kNow - 10 * kSettleNs, kNow - 10 * kSettleNs, true},
      {"exactly the settling time", kNow - kSettleNs, kNow - kSettleNs, true},
      {"content just changed", kNow - 1, kNow - 10 * kSettleNs, false},
      {"permissions just changed", kNow - 10 * kSettleNs, kNow - kSettleNs + 1, false},
      {"changed in the future", kNow + kSettleNs, kNow + kSettleNs, false},
  };
  for (const auto& c : cases) {
    FileIdentity id;
    id.mtime_ns = c.mtime_ns;
    id.ctime_ns = c.ctime_ns;
    EXPECT_EQ(SettledAt(id, kNow), c.settled) << c.name;
  }
}

}  // namespace
}  // namespace tavrelin::fs
