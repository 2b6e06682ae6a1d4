// Tests for DecodeUtf8 and AppendUtf8.
#include "platform/strings/utf8.h"

#include <gtest/gtest.h>

namespace tavrelin::strings {
namespace {

TEST(DecodeUtf8Test, Table) {
  struct Case {
    std::string in;
    char32_t rune;
    size_t len;
  } cases[] = {
      {"A", 'A', 1},
      {std::string("\0", 1), 0, 1},
      {"\x7f", 0x7F, 1},
      {"\xc2\x80", 0x80, 2},
      {"\xc3\xa9x", 0xE9, 2},
      {"\xdf\xbf", 0x7FF, 2},
      {"\xe0\xa0\x80", 0x800, 3},
      {"\xe2\x82\xac", 0x20AC, 3},
      {"\xed\x9f\xbf", 0xD7FF, 3},
      {"\xee\x80\x80", 0xE000, 3},
      {"\xef\xbf\xbf", 0xFFFF, 3},
      {"\xf0\x90\x80\x80", 0x10000, 4},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
      // Invalid: each gives U+FFFD and length 0.
      {"\x80", kReplacementChar, 0},              // continuation byte alone
      {"\xbf\x41", kReplacementChar, 0},          // continuation byte alone
      {"\xc0\x80", kReplacementChar, 0},          // overlong NUL
      {"\xc1\xbf", kReplacementChar, 0},          // overlong U+007F
      {"\xe0\x9f\xbf", kReplacementChar, 0},      // overlong U+07FF
      {"\xf0\x8f\xbf\xbf", kReplacementChar, 0},  // overlong U+FFFF
      {"\xed\xa0\x80", kReplacementChar, 0},      // surrogate U+D800
      {"\xed\xbf\xbf", kReplacementChar, 0},      // surrogate U+DFFF
      {"\xf4\x90\x80\x80", kReplacementChar, 0},  // U+110000
      {"\xf7\xbf\xbf\xbf", kReplacementChar, 0},  // above U+10FFFF
      {"\xf8\x88\x80\x80\x80", kReplacementChar, 0},
      {"\xff", kReplacementChar, 0},
      {"\xe2\x82", kReplacementChar, 0},      // cut short at the end
      {"\xf0\x9f\x98", kReplacementChar, 0},  // cut short at the end
      {"\xe2\x28\xac", kReplacementChar, 0},  // interrupted by ASCII
      {"\xc3\xc3\xa9", kReplacementChar, 0},  // interrupted by a lead byte
  };
  for (const Case& c : cases) {
    Utf8Rune got = DecodeUtf8(c.in, 0);
    EXPECT_EQ(got.rune, c.rune) << testing::PrintToString(c.in);
    EXPECT_EQ(got.len, c.len) << testing::PrintToString(c.in);
  }
}

TEST(DecodeUtf8Test, ReadsAtOffsetAndStopsAtTheEnd) {
  std::string s = "a\xe2\x82\xac\xe2\x82";
  EXPECT_EQ(DecodeUtf8(s, 1).rune, 0x20AC);
  EXPECT_EQ(DecodeUtf8(s, 1).len, 3u);
  EXPECT_EQ(DecodeUtf8(s, 2).len, 0u);  // inside a character
  EXPECT_EQ(DecodeUtf8(s, 4).len, 0u);  // cut short by the end of s
  // The view's end counts, not the end of the underlying text.
  EXPECT_EQ(DecodeUtf8(std::string_view(s).substr(0, 3), 1).len, 0u);
}

TEST(AppendUtf8Test, EncodesAndReplacesWhatCannotBeEncoded) {
  struct Case {
    char32_t in;
    std::string want;
  } cases[] = {
      {'A', "A"},
      {0xE9, "\xc3\xa9"},
      {0x800, "\xe0\xa0\x80"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"},
      {0xD800, "\xef\xbf\xbd"},
      {0xDFFF, "\xef\xbf\xbd"},
      {0x110000, "\xef\xbf\xbd"},
      {0xFFFFFFFF, "\xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    AppendUtf8(out, c.in);
    EXPECT_EQ(out, "x" + c.want) << static_cast<unsigned long>(c.in);
  }
}

TEST(Utf8Test, EveryCodePointRoundTrips) {
  for (char32_t r = 0; r <= 0x10FFFF; ++r) {
    if (r >= 0xD800 && r <= 0xDFFF) continue;
    std::string s;
    AppendUtf8(s, r);
    Utf8Rune got = DecodeUtf8(s, 0);
    ASSERT_EQ(got.rune, r);
    ASSERT_EQ(got.len, s.size());
  }
}

}  // namespace
}  // namespace tavrelin::strings
