#include "platform/x11/display_name.h"

#include <gtest/gtest.h>

namespace tavrelin::x11 {
namespace {

TEST(ParseDisplayName, ReadsHostNumberAndScreen) {
  struct Case {
    const char* text;
    const char* host;
    int number, screen;
  };
  const Case cases[] = {
      {":0", "", 0, 0},
      {":71.2", "", 71, 2},
      {"unix:5", "", 5, 0},
      {"unix:5.1", "", 5, 1},
      {"10.0.0.7:3", "10.0.0.7", 3, 0},
      {"localhost:10.0", "localhost", 10, 0},
      {"pc.example:0", "pc.example", 0, 0},
      // IPv6 keeps its colons: the number is after the last one.
      {"::1:4", "::1", 4, 0},
      {"[fe80::1]:2.1", "fe80::1", 2, 1},
      {"fe80:::0", "fe80::", 0, 0},
      {":59535", "", 59535, 0},
  };
  for (const Case& c : cases) {
    auto [name, err] = ParseDisplayName(c.text);
    EXPECT_FALSE(err) << c.text << ": " << err.text();
    EXPECT_EQ(name.host, c.host) << c.text;
    EXPECT_EQ(name.number, c.number) << c.text;
    EXPECT_EQ(name.screen, c.screen) << c.text;
  }
}

TEST(ParseDisplayName, SaysWhatIsWrong) {
  struct Case {
    const char* text;
    const char* said;
  };
  const Case cases[] = {
      {"", "no display number"},
      {"localhost", "no display number"},
      {"/tmp/.X11-unix/X0:0", "a socket path is not supported"},
      {"/run/x:1", "a socket path is not supported"},
      {"host::0", "DECnet is not supported"},
      {":", "bad display number \"\""},
      {":x", "bad display number \"x\""},
      {":1.", "bad display number \"1.\""},
      {":1.x", "bad display number \"1.x\""},
      {":-1", "bad display number \"-1\""},
      {":59536", "bad display number \"59536\""},  // its TCP port would not fit
      {":123456", "bad display number \"123456\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDisplayName(c.text).second, Error(c.said)) << c.text;
  }
}

}  // namespace
}  // namespace tavrelin::x11
