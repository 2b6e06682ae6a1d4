// Tests of the ASCII toolkit: the classes at their edges (bytes above 0x7f,
// VT and FF, the token punctuation) and case folding that leaves non-ASCII
// bytes alone.
#include "platform/strings/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrelin::strings {
namespace {

TEST(Ascii, Classes) {
  std::string spaces, tokens;
  for (int c = -128; c < 256; ++c) {
    if (IsSpace(c)) spaces.push_back(static_cast<char>(c));
    if (IsTokenChar(c) && !IsAlpha(c) && !IsDigit(c)) tokens.push_back(static_cast<char>(c));
  }
  EXPECT_EQ(spaces, "\t\n\r ");
  EXPECT_EQ(tokens, "!#$%&'*+-.^_`|~");
  // A byte above 0x7f, seen as a char, is no token character either way.
  EXPECT_FALSE(IsTokenChar(static_cast<char>(0xe9)));
  EXPECT_FALSE(IsTokenChar(static_cast<unsigned char>(0xe9)));
  EXPECT_FALSE(IsSpace(0x85));    // NEL
  EXPECT_FALSE(IsSpace(0x3000));  // a code point, not a byte
}

TEST(Ascii, CaseAndComparison) {
  EXPECT_EQ(Lower("Content-TYPE \xc3\x89"), "content-type \xc3\x89");
  EXPECT_EQ(Upper("con\xc3\xa9[`{@]"), "CON\xc3\xa9[`{@]");
  struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Keep-Alive", "keep-alive", true},
      {"", "", true},
      {"a", "", false},
      {"@", "`", false},
      {"[", "{", false},
      {"\xc3\xa9", "\xc3\x89", false},
      {"CON", "con", true},
      {"con1", "CON1", true},
  };
  for (const auto& c : cases) EXPECT_EQ(EqualFold(c.a, c.b), c.equal) << c.a << " " << c.b;
  EXPECT_TRUE(StartsWithFold("<!DOCTYPE HTML", "<!doctype html"));
  EXPECT_FALSE(StartsWithFold("<!DOC", "<!doctype"));
}

TEST(Ascii, Trim) {
  EXPECT_EQ(Trim(" \t\r\n x y \n"), "x y");
  EXPECT_EQ(TrimLeft("  x "), "x ");
  EXPECT_EQ(TrimRight("  x "), "  x");
  EXPECT_EQ(Trim("\v\fx\f"), "\v\fx\f");
  EXPECT_EQ(Trim("   "), "");
}

}  // namespace
}  // namespace tavrelin::strings
