// Tests for AbsolutePath: relative paths are taken from the working
// directory, absolute ones are only cleaned.
#include "platform/fs/absolute.h"

#include <gtest/gtest.h>

#include "platform/fs/path.h"

namespace tavrelin::fs {
namespace {

TEST(AbsolutePathTest, RelativeFromTheWorkingDirectory) {
  std::string here = AbsolutePath(".");
  EXPECT_FALSE(here.empty());
  EXPECT_EQ(AbsolutePath("static/template"), JoinPath(here, "static/template"));
  EXPECT_EQ(AbsolutePath("./static/../static/template"), JoinPath(here, "static/template"));
  EXPECT_EQ(AbsolutePath(JoinPath(here, "a/./b/..")), JoinPath(here, "a"));
}

}  // namespace
}  // namespace tavrelin::fs
