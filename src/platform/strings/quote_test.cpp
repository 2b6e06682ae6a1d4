// Tests for Quote and QuoteChar.
#include "platform/strings/quote.h"

#include <gtest/gtest.h>

namespace tavrelin::strings {
namespace {

TEST(QuoteTest, Table) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"yes", R"("yes")"},
      {"Na\"me", R"("Na\"me")"},
      {"a\\b", R"("a\\b")"},
      {"line\nbreak\t", R"("line\nbreak\t")"},
      {std::string("nul\0x", 5), R"("nul\x00x")"},
      {"\x7f", R"("\x7f")"},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"bad\xff", R"("bad\xff")"},
      {"\xc2\x85", R"("\u0085")"},
      {"it's", R"("it's")"},
  };
  for (const Case& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.in;
}

TEST(QuoteCharTest, QuotesSingleQuoteButNotDoubleQuote) {
  EXPECT_EQ(QuoteChar('k'), "'k'");
  EXPECT_EQ(QuoteChar('\''), R"('\'')");
  EXPECT_EQ(QuoteChar('"'), "'\"'");
  EXPECT_EQ(QuoteChar('\n'), R"('\n')");
  EXPECT_EQ(QuoteChar(0x01), R"('\x01')");
  EXPECT_EQ(QuoteChar(0xE9), "'\xc3\xa9'");
}

}  // namespace
}  // namespace tavrelin::strings
