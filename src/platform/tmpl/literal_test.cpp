// Tests of literal decoding: number syntax at its edges (bases,
// underscores, overflow) and string escapes.
#include "platform/tmpl/literal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tavrelin::tmpl {
namespace {

TEST(Literal, ParseUnsigned) {
  struct {
    const char* text;
    bool ok;
    uint64_t want;
  } cases[] = {
      {"0", true, 0},
      {"017", true, 15},
      {"0o17", true, 15},
      {"0x_fF", true, 255},
      {"0b1_01", true, 5},
      {"1_000", true, 1000},
      {"18446744073709551615", true, UINT64_MAX},
      {"18446744073709551616", false, 0},
      {"08", false, 0},
      {"1__0", false, 0},
      {"_1", false, 0},
      {"1_", false, 0},
      {"0x", false, 0},
      {"", false, 0},
      {"1.5", false, 0},
  };
  for (const auto& c : cases) {
    uint64_t got = 0;
    EXPECT_EQ(ParseUnsigned(c.text, &got), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(got, c.want) << c.text;
    }
  }
}

TEST(Literal, ParseFloatText) {
  struct {
    const char* text;
    bool ok;
    double want;
  } cases[] = {
      {"1.5", true, 1.5},     {"-2e3", true, -2000}, {"+.5", true, 0.5},  {"1_0.2_5", true, 10.25},
      {"0x1p-2", true, 0.25}, {"0x1.8p1", true, 3},  {"0x1.8", false, 0}, {"1e400", false, 0},
      {"--1", false, 0},      {"1._5", false, 0},    {"", false, 0},
  };
  for (const auto& c : cases) {
    double got = 0;
    EXPECT_EQ(ParseFloatText(c.text, &got), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(got, c.want) << c.text;
    }
  }
}

TEST(Literal, Unquote) {
  struct {
    std::string quoted;
    bool ok;
    std::string want;
  } cases[] = {
      {R"("a\tb\x41\101\u00e9\U0001F600")", true, "a\tbAA\xc3\xa9\xf0\x9f\x98\x80"},
      {"`raw\\n\r`", true, "raw\\n"},
      {R"("\q")", false, ""},
      {R"("\x4")", false, ""},
      {R"("\ud800")", false, ""},
      {"\"a\nb\"", false, ""},
      {"\"open", false, ""},
      {"`a`b`", false, ""},
      {"\"\xc3\xa9\"", true, "\xc3\xa9"},
  };
  for (const auto& c : cases) {
    std::string got;
    EXPECT_EQ(Unquote(c.quoted, &got), c.ok) << c.quoted;
    if (c.ok) {
      EXPECT_EQ(got, c.want) << c.quoted;
    }
  }
}

}  // namespace
}  // namespace tavrelin::tmpl
