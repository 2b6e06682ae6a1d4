// Tests of ReadWholeFile: the size bound at its edge and the failures.
#include "platform/fs/read_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/temp_tree_test_util.h"

namespace tavrelin::fs {
namespace {

using testing::TempTree;

// The preferred separator is a wide character on Windows; it is ASCII on both systems, so the cast
// loses nothing.
const std::string kSep(1, static_cast<char>(std::filesystem::path::preferred_separator));

// A file of 16383 bytes ends with its first read, 16384 needs a second, empty one, and 16385 gets
// its last byte from the second.
TEST(ReadWholeFile, SizesAroundTheBuffersAndTheBound) {
  TempTree tree;
  // 16384 is the read buffer's size; 40000 the bound used here.
  for (size_t size :
       {size_t{0}, size_t{1}, size_t{16383}, size_t{16384}, size_t{16385}, size_t{40000}}) {
    std::string data(size, 'x');
    // A different last byte exposes a wrong tail that a run of equal bytes would hide.
    if (size > 0) data.back() = 'y';
    tree.Write("f", data);
    auto [got, err] = ReadWholeFile(*Env::Default(), tree.root() + kSep + "f", 40000);
    EXPECT_FALSE(err) << size << ": " << err.text();
    EXPECT_EQ(got, data) << size;
  }
  // The third read brings the total from 32768 to 40001, one past the bound; what was already read
  // must not be returned.
  tree.Write("f", std::string(40001, 'x'));
  std::string path = tree.root() + kSep + "f";
  auto [got, err] = ReadWholeFile(*Env::Default(), path, 40000);
  EXPECT_EQ(err.text(), "read " + path + ": file is larger than 40000 bytes");
  EXPECT_EQ(got, "");
}

// Only the start of the text is compared, since the rest is the system's own wording.
TEST(ReadWholeFile, MissingFile) {
  TempTree tree;
  std::string path = tree.root() + kSep + "none";
  auto [got, err] = ReadWholeFile(*Env::Default(), path, 100);
  EXPECT_TRUE(err.text().starts_with("open " + path + ": ")) << err.text();
}

// BrokenReadEnv opens files but fails to read them, after a few bytes.
class BrokenReadEnv : public EnvWrapper {
 public:
  BrokenReadEnv() : EnvWrapper(Env::Default()) {}
  OsError Read(const Entry& file, char*, size_t, size_t* n) override {
    *n = 3;
    return {OsErrorKind::kOther, "read " + file.path + ": I/O error"};
  }
};

// The stub reports 3 bytes along with its error. ReadWholeFile must look at the error first, or
// that short count would pass for the end of the file.
TEST(ReadWholeFile, ReadFailureIsNotAShortFile) {
  TempTree tree;
  tree.Write("f", "0123456789");
  BrokenReadEnv env;
  std::string path = tree.root() + kSep + "f";
  auto [got, err] = ReadWholeFile(env, path, 100);
  EXPECT_EQ(err.text(), "read " + path + ": I/O error");
  EXPECT_EQ(got, "");
}

}  // namespace
}  // namespace tavrelin::fs
