// Tests of the lexical path helpers that behave alike on every system.
#include "platform/fs/path.h"

#include <gtest/gtest.h>

namespace tavrelin::fs {
namespace {

TEST(BaseName, EitherSeparator) {
  struct {
    const char* path;
    const char* want;
  } cases[] = {
      {"a/b\\c.html", "c.html"},
      {"a\\b/c.html", "c.html"},
      {"c.html", "c.html"},
      {"dir/", ""},
      {"", ""},
      {"/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BaseName(c.path), c.want) << c.path;
}

bool IsSlash(char c) { return c == '/'; }

TEST(CleanPathWith, PrefixAndSeparator) {
  struct {
    const char* prefix;
    const char* rest;
    const char* want;
  } cases[] = {
      {"", "a//b/./c/..", "a:b"}, {"", "/../x", ":x"},     {"", "../x", "..:x"}, {"V", "", "V."},
      {"V", "/", "V:"},           {"V", "/a/../..", "V:"}, {"", "", "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CleanPathWith(c.prefix, c.rest, IsSlash, ':'), c.want) << c.prefix << c.rest;
  }
}

// A path that needs no cleaning still has its separators rewritten and the
// prefix put in front.
TEST(CleanPathWith, AlreadyClean) {
  struct {
    const char* prefix;
    const char* rest;
    const char* want;
  } cases[] = {
      {"", "a", "a"},       {"", "a/b", "a:b"},         {"V", "/a/b", "V:a:b"},
      {"V", "a:b", "Va:b"}, {"", "/.a/b..", ":.a:b.."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CleanPathWith(c.prefix, c.rest, IsSlash, ':'), c.want) << c.prefix << c.rest;
  }
}

}  // namespace
}  // namespace tavrelin::fs
