// Tests for HexDigitValue and IsHexDigit.
#include "platform/strings/hex.h"

#include <gtest/gtest.h>

namespace tavrelin::strings {
namespace {

TEST(HexDigitValueTest, DigitsAndTheirNeighbours) {
  struct Case {
    char c;
    int want;
  } cases[] = {
      {'0', 0},  {'9', 9},   {'a', 10}, {'f', 15},    {'A', 10},    {'F', 15},
      {'/', -1}, {':', -1},  {'@', -1}, {'G', -1},    {'`', -1},    {'g', -1},
      {' ', -1}, {'\0', -1}, {'x', -1}, {'\xff', -1}, {'\xb0', -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexDigitValue(c.c), c.want) << static_cast<int>(c.c);
    EXPECT_EQ(IsHexDigit(c.c), c.want >= 0) << static_cast<int>(c.c);
    EXPECT_EQ(IsHexDigit(static_cast<unsigned char>(c.c)), c.want >= 0) << static_cast<int>(c.c);
  }
}

}  // namespace
}  // namespace tavrelin::strings
