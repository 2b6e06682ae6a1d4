// Tests of CleanPath and PercentDecode.
#include "platform/http/path.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrelin::http {
namespace {

using namespace std::string_literals;

TEST(CleanPath, Table) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", "."},
      {".", "."},
      {"/", "/"},
      {"abc", "abc"},
      {"abc/def", "abc/def"},
      {"/abc", "/abc"},
      // Trailing and repeated slashes.
      {"abc/", "abc"},
      {"/abc/def/", "/abc/def"},
      {"./", "."},
      {"//", "/"},
      {"///abc", "/abc"},
      {"//abc//", "/abc"},
      {"abc//def//ghi", "abc/def/ghi"},
      // Dot elements.
      {"abc/./def", "abc/def"},
      {"/./abc/def", "/abc/def"},
      {"abc/.", "abc"},
      {".abc/..def/...", ".abc/..def/..."},
      // Dot-dot elements.
      {"..", ".."},
      {"../", ".."},
      {"../..", "../.."},
      {"../../abc", "../../abc"},
      {"/..", "/"},
      {"/../abc", "/abc"},
      {"abc/def/ghi/../jkl", "abc/def/jkl"},
      {"abc/def/../ghi/../jkl", "abc/jkl"},
      {"abc/def/..", "abc"},
      {"abc/def/../..", "."},
      {"/abc/def/../..", "/"},
      {"abc/def/../../..", ".."},
      {"/abc/def/../../..", "/"},
      {"abc/def/../../../ghi/jkl/../../../mno", "../../mno"},
      {"abc/./../def", "def"},
      {"abc//./../def", "def"},
      {"abc/../../././../def", "../../def"},
      // Escapes are not interpreted.
      {"/a/%2e%2e/b", "/a/%2e%2e/b"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanPath(c.in), c.out) << "\"" << c.in << "\"";
}

TEST(PercentDecode, Decodes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},         {"/a/b", "/a/b"},
      {"a%20b", "a b"}, {"%41%42%43", "ABC"},
      {"%2f%2F", "//"}, {"%e4%C3%a9", "\xe4\xc3\xa9"},
      {"%00x", "\0x"s}, {"100%25", "100%"},
      {"%2525", "%25"},                              // decoded once only
      {"a+b", "a+b"},   {"/x%2Fy/z%20", "/x/y/z "},  // plain runs between and after escapes
  };
  for (const Case& c : cases) {
    std::string out = "junk";
    EXPECT_TRUE(PercentDecode(c.in, &out)) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(PercentDecode, RejectsBadEscapesAndLeavesOutputAlone) {
  for (const char* in : {"%", "%4", "abc%", "abc%4", "%zz", "%4g", "%g4", "a%%41", "% 41", "%-1",
                         "%41%4", "a%20b%zz"}) {
    std::string out = "unchanged";
    EXPECT_FALSE(PercentDecode(in, &out)) << in;
    EXPECT_EQ(out, "unchanged") << in;
  }
}

}  // namespace
}  // namespace tavrelin::http
