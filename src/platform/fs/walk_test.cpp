// Tests of the directory walk over a temporary tree, and over an Env that
// fails where a test wants it to.
#include "platform/fs/walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/path.h"
#include "platform/fs/temp_tree_test_util.h"

namespace tavrelin::fs {
namespace {

using testing::TempTree;

const std::string kSep(1, static_cast<char>(std::filesystem::path::preferred_separator));

// Visit is one call of the walk step as a test records it.
struct Visit {
  std::string path;  // below the root, "" for the root itself
  bool is_dir;
  std::string err;
  friend bool operator==(const Visit&, const Visit&) = default;
};

std::ostream& operator<<(std::ostream& os, const Visit& v) {
  return os << "{" << v.path << (v.is_dir ? " dir" : "") << " " << v.err << "}";
}

// Record walks `root` and lists every call of the step; the step returns
// `stop_at`'s error when it reaches that path.
std::vector<Visit> Record(Env& env, const std::string& root, Error* result,
                          const std::string& stop_at = "") {
  std::vector<Visit> seen;
  *result = WalkDir(env, root, [&](const std::string& path, const DirEntry* e, const Error& err) {
    std::string rel = path.substr(root.size());
    seen.push_back({rel, e != nullptr && e->is_dir, err.text()});
    if (e != nullptr && e->name != BaseName(path)) ADD_FAILURE() << e->name << " at " << path;
    if (err) return err;
    if (!stop_at.empty() && rel == stop_at) return Error("stop");
    return Error();
  });
  return seen;
}

class WalkTest : public ::testing::Test {
 protected:
  WalkTest() {
    tree_.Write("root/b.txt", "");
    tree_.Write("root/a/z.txt", "");
    tree_.Write("root/a.txt", "");
    tree_.Write("root/B/y.txt", "");
    tree_.Write("root/1", "");
    tree_.Mkdir("root/a/empty");
    root_ = tree_.root() + kSep + "root";
  }
  TempTree tree_;
  std::string root_;
};

TEST_F(WalkTest, DepthFirstInByteOrder) {
  Error result;
  std::vector<Visit> seen = Record(*Env::Default(), root_, &result);
  EXPECT_FALSE(result);
  std::string s = kSep;
  EXPECT_EQ(seen, (std::vector<Visit>{{"", true, ""},
                                      {s + "1", false, ""},
                                      {s + "B", true, ""},
                                      {s + "B" + s + "y.txt", false, ""},
                                      {s + "a", true, ""},
                                      {s + "a" + s + "empty", true, ""},
                                      {s + "a" + s + "z.txt", false, ""},
                                      {s + "a.txt", false, ""},
                                      {s + "b.txt", false, ""}}));
}

TEST_F(WalkTest, StepErrorStopsTheWalk) {
  Error result;
  std::vector<Visit> seen = Record(*Env::Default(), root_, &result, kSep + "B");
  EXPECT_EQ(result.text(), "stop");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.back().path, kSep + "B");
}

TEST_F(WalkTest, RootThatIsMissingOrAFile) {
  Error result;
  std::string missing = tree_.root() + kSep + "nothing";
  std::vector<Visit> seen = Record(*Env::Default(), missing, &result);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].is_dir);
  EXPECT_TRUE(seen[0].err.starts_with("lstat " + missing + ": ")) << seen[0].err;
  EXPECT_EQ(result.text(), seen[0].err);

  std::string file = root_ + kSep + "b.txt";
  seen = Record(*Env::Default(), file, &result);
  EXPECT_FALSE(result);
  EXPECT_EQ(seen, (std::vector<Visit>{{"", false, ""}}));
}

// UnlistableEnv fails to list any directory whose path ends in `name`.
class UnlistableEnv : public EnvWrapper {
 public:
  explicit UnlistableEnv(std::string name) : EnvWrapper(Env::Default()), name_(std::move(name)) {}
  OsError ReadDir(const Entry& dir, std::vector<DirEntry>* out) override {
    if (dir.path.ends_with(name_)) return {OsErrorKind::kOther, "readdirent " + dir.path + ": EIO"};
    return EnvWrapper::ReadDir(dir, out);
  }

 private:
  std::string name_;
};

TEST_F(WalkTest, FailedListingIsHandedInASecondTime) {
  UnlistableEnv env(kSep + "B");
  std::string s = kSep;
  std::string b = root_ + s + "B";

  // A step that stops at the error ends the walk with it.
  Error result;
  std::vector<Visit> seen = Record(env, root_, &result);
  EXPECT_EQ(result.text(), "readdirent " + b + ": EIO");
  EXPECT_EQ(seen, (std::vector<Visit>{{"", true, ""},
                                      {s + "1", false, ""},
                                      {s + "B", true, ""},
                                      {s + "B", true, "readdirent " + b + ": EIO"}}));

  // A step that passes over it sees the rest of the tree.
  int calls = 0;
  result = WalkDir(env, root_, [&](const std::string&, const DirEntry*, const Error&) {
    ++calls;
    return Error();
  });
  EXPECT_FALSE(result);
  EXPECT_EQ(calls, 9);  // every entry of DepthFirstInByteOrder but B/y.txt, and B twice
}

}  // namespace
}  // namespace tavrelin::fs
