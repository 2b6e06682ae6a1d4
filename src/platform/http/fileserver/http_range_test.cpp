// Tests of Range header parsing.
#include "platform/http/fileserver/http_range.h"

#include <gtest/gtest.h>

namespace tavrelin::http {
namespace {

TEST(ParseRange, Table) {
  using R = std::vector<HttpRange>;
  const struct {
    const char* header;
    int64_t size;
    R want;
    const char* err;  // "" for none
  } cases[] = {
      {"", 10, {}, ""},
      {"bytes=0-4", 10, {{0, 5}}, ""},
      {"bytes=2-", 10, {{2, 8}}, ""},
      {"bytes=-3", 10, {{7, 3}}, ""},
      {"bytes=-30", 10, {{0, 10}}, ""},
      {"bytes=5-100", 10, {{5, 5}}, ""},
      {"bytes=9-9", 10, {{9, 1}}, ""},
      {"bytes= 0-1 ,\t3 - 4,", 10, {{0, 2}, {3, 2}}, ""},
      {"bytes=,,0-0", 10, {{0, 1}}, ""},
      {"bytes=4-5,0-1,4-5", 10, {{4, 2}, {0, 2}, {4, 2}}, ""},
      {"bytes=10-", 10, {}, "invalid range: failed to overlap"},
      {"bytes=10-20,30-", 10, {}, "invalid range: failed to overlap"},
      {"bytes=10-20,1-1", 10, {{1, 1}}, ""},
      // A start at or past the end drops the range before its end is read.
      {"bytes=20-10", 11, {}, "invalid range: failed to overlap"},
      {"bytes=11-0", 11, {}, "invalid range: failed to overlap"},
      {"bytes=11-x", 11, {}, "invalid range: failed to overlap"},
      {"bytes=0-1,20-10", 11, {{0, 2}}, ""},
      {"bytes=20-10,-1", 11, {{10, 1}}, ""},
      {"bytes=0-x", 0, {}, "invalid range: failed to overlap"},
      {"bytes=10-9", 11, {}, "invalid range"},
      {"bytes=0-1,5-4", 11, {}, "invalid range"},
      {"bytes=20-10,x", 11, {}, "invalid range"},
      {"bytes=-0", 10, {}, "invalid range: failed to overlap"},
      {"bytes=0-0", 0, {}, "invalid range: failed to overlap"},
      {"bytes=-5", 0, {}, "invalid range: failed to overlap"},
      {"bytes=", 10, {}, ""},
      {"Bytes=0-1", 10, {}, "invalid range"},
      {"bytes 0-1", 10, {}, "invalid range"},
      {"bytes=1", 10, {}, "invalid range"},
      {"bytes=-", 10, {}, "invalid range"},
      {"bytes=--1", 10, {}, "invalid range"},
      {"bytes=+1-2", 10, {}, "invalid range"},
      {"bytes=1-+2", 10, {}, "invalid range"},
      {"bytes=3-2", 10, {}, "invalid range"},
      {"bytes=0x1-2", 10, {}, "invalid range"},
      {"bytes=0-1,x", 10, {}, "invalid range"},
      {"bytes=99999999999999999999-", 10, {}, "invalid range"},
      {"bytes=0-99999999999999999999", 10, {}, "invalid range"},
      {"bytes=0-9223372036854775807", 10, {{0, 10}}, ""},
      {"bytes=-9223372036854775807", 10, {{0, 10}}, ""},
  };
  for (const auto& c : cases) {
    RangeSet got = ParseRange(c.header, c.size);
    EXPECT_EQ(got.ranges, c.want) << c.header;
    EXPECT_EQ(got.err.text(), c.err) << c.header;
    EXPECT_EQ(static_cast<bool>(got.err), *c.err != '\0') << c.header;
    EXPECT_EQ(got.no_overlap, std::string_view(c.err).find("overlap") != std::string_view::npos);
  }
}

TEST(ParseRange, ContentRangeAndSum) {
  EXPECT_EQ((HttpRange{0, 10}).ContentRange(100), "bytes 0-9/100");
  EXPECT_EQ((HttpRange{99, 1}).ContentRange(100), "bytes 99-99/100");
  EXPECT_EQ(SumRangeLengths({{0, 5}, {0, 6}}), 11);
  EXPECT_EQ(SumRangeLengths({{0, INT64_MAX}, {0, 6}}), INT64_MAX);
}

}  // namespace
}  // namespace tavrelin::http
