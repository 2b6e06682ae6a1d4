// Tests of the Linux Env's open-file cache seen through Open and Read: a
// file opened again is the file now at its path, entries that share a
// kept descriptor read independently, and kept bytes are the file's now.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/fs/env.h"
#include "platform/fs/open_file_cache.h"
#include "platform/fs/temp_tree_test_util.h"

namespace tavrelin::fs {
namespace {

std::string ReadAll(Env& env, const Entry& e) {
  char buf[64];
  size_t n = 0;
  EXPECT_FALSE(env.Read(e, buf, sizeof buf, &n));
  return std::string(buf, n);
}

TEST(EnvLinux, OpenAgainSeesTheFileNowAtThePath) {
  Env& env = *Env::Default();
  const struct {
    const char* name;
    void (*change)(const testing::TempTree&);
    const char* then;  // content on the second open; nullptr: the open fails as missing
  } cases[] = {
      {"replaced by rename",
       [](const testing::TempTree& t) {
         t.Write("new", "fresh");
         std::filesystem::rename(t.path("new"), t.path("f"));
       },
       "fresh"},
      {"rewritten in place", [](const testing::TempTree& t) { t.Write("f", "other"); }, "other"},
      {"grown", [](const testing::TempTree& t) { t.Write("f", "first and more"); },
       "first and more"},
      {"removed", [](const testing::TempTree& t) { std::filesystem::remove(t.path("f")); },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempTree tree;
    tree.Write("f", "first");
    std::string path = tree.root() + "/f";
    Entry before;
    ASSERT_FALSE(env.Open(path, &before));
    EXPECT_EQ(ReadAll(env, before), "first");
    c.change(tree);
    Entry after;
    OsError err = env.Open(path, &after);
    if (c.then == nullptr) {
      EXPECT_EQ(err.kind, OsErrorKind::kNotExist);
      continue;
    }
    ASSERT_FALSE(err) << err.text;
    EXPECT_EQ(after.size, static_cast<int64_t>(std::string(c.then).size()));
    EXPECT_EQ(ReadAll(env, after), c.then);
  }
}

TEST(EnvLinux, EntriesOfOneFileReadIndependently) {
  Env& env = *Env::Default();
  testing::TempTree tree;
  tree.Write("f", "0123456789");
  std::string path = tree.root() + "/f";
  Entry a, b;
  ASSERT_FALSE(env.Open(path, &a));
  ASSERT_FALSE(env.Open(path, &b));
  char buf[4];
  size_t n = 0;
  ASSERT_FALSE(env.Read(a, buf, sizeof buf, &n));
  EXPECT_EQ(std::string(buf, n), "0123");
  EXPECT_EQ(ReadAll(env, b), "0123456789");  // not where a stopped
  EXPECT_EQ(ReadAll(env, a), "456789");
  ASSERT_TRUE(env.SeekStart(a));
  EXPECT_EQ(ReadAll(env, a), "0123456789");

  // An entry outlives the cache's hold on its descriptor: the file replaced
  // and opened again, the old entry still reads the old file.
  tree.Write("new", "replacement");
  std::filesystem::rename(tree.path("new"), tree.path("f"));
  Entry c;
  ASSERT_FALSE(env.Open(path, &c));
  b.Close();
  ASSERT_TRUE(env.SeekStart(a));
  EXPECT_EQ(ReadAll(env, a), "0123456789");
  EXPECT_EQ(ReadAll(env, c), "replacement");

  // A moved entry keeps its descriptor and its place.
  Entry moved = std::move(c);
  ASSERT_TRUE(env.SeekStart(moved));
  EXPECT_EQ(ReadAll(env, moved), "replacement");
}

// A small file left alone for a while is kept in memory once asked for
// again. Rewritten in place with bytes of the same length, it is still seen
// as it is now: the rewrite moves its change time on.
TEST(EnvLinux, KeptBytesAreTheFileAsItIsNow) {
  Env& env = *Env::Default();
  testing::TempTree tree;
  tree.Write("f", "before");
  std::string path = tree.root() + "/f";
  Entry first;
  ASSERT_FALSE(env.Open(path, &first));
  EXPECT_EQ(first.contents, nullptr);  // just written
  std::this_thread::sleep_for(std::chrono::nanoseconds(kSettleNs + 100'000'000));
  Entry settled, again;
  ASSERT_FALSE(env.Open(path, &settled));
  ASSERT_FALSE(env.Open(path, &again));
  ASSERT_NE(again.contents, nullptr);
  EXPECT_EQ(*again.contents, "before");

  tree.Write("f", "after!");
  Entry changed;
  ASSERT_FALSE(env.Open(path, &changed));
  EXPECT_EQ(changed.contents, nullptr);
  EXPECT_EQ(ReadAll(env, changed), "after!");
  EXPECT_EQ(*again.contents, "before");  // an entry keeps what it was lent
}

}  // namespace
}  // namespace tavrelin::fs
