// Tests of the Linux system back-end: until real injection exists, every
// event fails clearly and a Press says so.
#include <gtest/gtest.h>

#include "keys/key.h"
#include "keys/keyboard_backends.h"

namespace tavrelin::keys {
namespace {

TEST(SystemKeyboardLinux, SaysItIsNotAvailable) {
  const Error expected("key injection is not available on this system yet");
  EXPECT_EQ(SystemKeyboard().Send({0xB3, 0x33, 0x0, 0}), expected);
  auto [key, err] = NewKey(SystemKeyboard());
  key->Name = "VK_MEDIA_PLAY_PAUSE";
  EXPECT_EQ(key->Press(), expected);
  EXPECT_TRUE(key->kbObject.keys().empty());
  // An unknown name is still an unknown name.
  key->Name = "VK_NOPE";
  EXPECT_EQ(key->Press(), Error("unsupported key \"VK_NOPE\""));
}

}  // namespace
}  // namespace tavrelin::keys
