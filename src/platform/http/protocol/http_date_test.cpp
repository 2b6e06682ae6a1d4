// Tests of HTTP date formatting and parsing.
#include "platform/http/protocol/http_date.h"

#include <gtest/gtest.h>

namespace tavrelin::http {
namespace {

TEST(HttpDate, Format) {
  EXPECT_EQ(FormatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_EQ(FormatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(FormatHttpDate(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
  EXPECT_EQ(FormatHttpDate(4102444799), "Thu, 31 Dec 2099 23:59:59 GMT");
  EXPECT_EQ(FormatHttpDate(-1), "Wed, 31 Dec 1969 23:59:59 GMT");
}

TEST(HttpDate, ParseThreeForms) {
  const struct {
    const char* text;
    int64_t want;  // -1: must not parse
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
      {"Sun Nov  6 08:49:37 1994", 784111777},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Tue, 29 Feb 2000 00:00:00 GMT", 951782400},
      {"Wednesday, 01-Jan-30 00:00:00 GMT", 1893456000},  // two-digit years below 69 are 20xx
      {"Mon Jan 10 00:00:00 2000", 947462400},
      {"Sun, 06 Nov 1994 08:49:37 UTC", -1},
      {"Sun, 6 Nov 1994 08:49:37 GMT", -1},
      {"Sun, 06 nov 1994 08:49:37 GMT", -1},
      {"Sun, 06 Nov 1994 08:49:37 GMT ", -1},
      {" Sun, 06 Nov 1994 08:49:37 GMT", -1},
      {"Sun, 06 Nov 1994 08:49 GMT", -1},
      {"Sun, 31 Nov 1994 08:49:37 GMT", -1},
      {"Sun, 29 Feb 1900 08:49:37 GMT", -1},
      {"Sun, 06 Nov 1994 24:00:00 GMT", -1},
      {"Sun, 06 Nov 1994 23:60:00 GMT", -1},
      {"Sun, 06 Nov 1994 23:00:60 GMT", -1},
      {"Sun, 00 Nov 1994 08:49:37 GMT", -1},
      {"Sun Nov 6 08:49:37 1994", -1},
      {"Sund, 06 Nov 1994 08:49:37 GMT", -1},
      {"", -1},
      {"1994-11-06T08:49:37Z", -1},
  };
  for (const auto& c : cases) {
    int64_t got = -12345;
    bool ok = ParseHttpDate(c.text, &got);
    EXPECT_EQ(ok, c.want != -1) << c.text;
    if (ok) {
      EXPECT_EQ(got, c.want) << c.text;
    } else {
      EXPECT_EQ(got, -12345) << c.text;
    }
  }
}

TEST(HttpDate, RoundTrip) {
  for (int64_t t : {int64_t{0}, int64_t{1}, int64_t{68169600}, int64_t{951868799},
                    int64_t{1700000000}, int64_t{253402300799}}) {
    int64_t back = 0;
    ASSERT_TRUE(ParseHttpDate(FormatHttpDate(t), &back)) << FormatHttpDate(t);
    EXPECT_EQ(back, t);
  }
}

}  // namespace
}  // namespace tavrelin::http
