// Tests that BuildKeyboard() is the back-end chosen at build time and that a
// Key from NewKey() taps through it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "keys/backends/keyboard_backends.h"
#include "keys/key.h"

namespace tavrelin::keys {
namespace {

// kChosen is the build's TAVRELIN_KEYBOARD setting, "native" or "trace".
constexpr std::string_view kChosen = TAVRELIN_KEYBOARD_CHOSEN;

TEST(BuildKeyboard, IsTheChosenBackEnd) {
  Keyboard* expected = kChosen == "trace" ? &TraceKeyboard() : &SystemKeyboard();
  EXPECT_EQ(&BuildKeyboard(), expected) << kChosen;
}

TEST(BuildKeyboard, NewKeyTapsThroughIt) {
  if (kChosen != "trace") GTEST_SKIP() << "only the trace build shows what was sent";
  auto [key, err] = NewKey();
  key->Name = "VK_MEDIA_PLAY_PAUSE";
  ::testing::internal::CaptureStderr();
  Error pressed = key->Press();
  std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(pressed, Error());
  EXPECT_EQ(written, "keybd_event(0xB3, 0x33, 0x0, 0)\nkeybd_event(0xB3, 0x33, 0x2, 0)\n");
}

}  // namespace
}  // namespace tavrelin::keys
