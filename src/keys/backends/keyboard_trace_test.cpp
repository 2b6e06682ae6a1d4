// Tests of the trace back-end's line format and of its output on standard
// error (one line per event, "\n" alone at the end, on Windows too).
#include <gtest/gtest.h>

#include "keys/backends/keyboard_backends.h"

namespace tavrelin::keys {
namespace {

TEST(FormatTraceLine, HexWithoutLeadingZerosAndDecimalExtra) {
  struct Case {
    KeyEvent event;
    const char* line;
  };
  const Case cases[] = {
      {{0xB3, 0x33, 0x0, 0}, "keybd_event(0xB3, 0x33, 0x0, 0)\n"},
      {{0xB3, 0x33, 0x2, 0}, "keybd_event(0xB3, 0x33, 0x2, 0)\n"},
      {{0x1E, 0x9E, 0x8, 0}, "keybd_event(0x1E, 0x9E, 0x8, 0)\n"},
      {{0x1E, 0x9E, 0xA, 0}, "keybd_event(0x1E, 0x9E, 0xA, 0)\n"},
      {{0x00, 0x80, 0x8, 0}, "keybd_event(0x0, 0x80, 0x8, 0)\n"},
      {{0x08, 0x88, 0x0, 0}, "keybd_event(0x8, 0x88, 0x0, 0)\n"},
      {{0xFF, 0x0F, 0xABCDEF01, 1234}, "keybd_event(0xFF, 0xF, 0xABCDEF01, 1234)\n"},
      {{0x10, 0x00, 0x10, 10}, "keybd_event(0x10, 0x0, 0x10, 10)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTraceLine(c.event), c.line);
}

TEST(TraceKeyboard, WritesOneLinePerEventToStandardError) {
  ::testing::internal::CaptureStderr();
  Error first = TraceKeyboard().Send({0xB3, 0x33, 0x0, 0});
  Error second = TraceKeyboard().Send({0xB3, 0x33, 0x2, 0});
  std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(first, Error());
  EXPECT_EQ(second, Error());
  EXPECT_EQ(written, "keybd_event(0xB3, 0x33, 0x0, 0)\nkeybd_event(0xB3, 0x33, 0x2, 0)\n");
}

TEST(TraceKeyboard, WritesATapsLinesInOrder) {
  const KeyEvent tap[] = {{0x1D, 0x9D, 0x8, 0}, {0x2E, 0xAE, 0x8, 0}, {0x1D, 0x9D, 0xA, 0}};
  ::testing::internal::CaptureStderr();
  Error err = TraceKeyboard().SendAll(tap);
  std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, Error());
  EXPECT_EQ(written,
            "keybd_event(0x1D, 0x9D, 0x8, 0)\nkeybd_event(0x2E, 0xAE, 0x8, 0)\n"
            "keybd_event(0x1D, 0x9D, 0xA, 0)\n");
}

}  // namespace
}  // namespace tavrelin::keys
