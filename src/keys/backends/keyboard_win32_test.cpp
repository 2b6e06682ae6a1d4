// Tests of the Windows back-end: keybd_event found in user32.dll on first
// use, and a library or procedure that cannot be found reported as the
// send's error, again on every try.
#include <windows.h>

#include <gtest/gtest.h>

#include "keys/backends/keyboard_backends.h"
#include "keys/backends/keyboard_win32.h"

namespace tavrelin::keys {
namespace {

TEST(User32Keyboard, AMissingLibraryIsAnErrorEveryTime) {
  auto keyboard = NewUser32Keyboard("tavrelin_no_such_library.dll", "keybd_event");
  for (int i = 0; i < 2; ++i) {
    Error err = keyboard->Send({0x87, 0x07, 0x0, 0});
    ASSERT_TRUE(err);
    EXPECT_EQ(err.text().rfind("cannot load tavrelin_no_such_library.dll (Windows error ", 0), 0u)
        << err.text();
  }
}

TEST(User32Keyboard, AMissingProcedureIsAnErrorEveryTime) {
  auto keyboard = NewUser32Keyboard("user32.dll", "tavrelin_no_such_procedure");
  for (int i = 0; i < 2; ++i) {
    Error err = keyboard->Send({0x87, 0x07, 0x0, 0});
    ASSERT_TRUE(err);
    EXPECT_EQ(err.text().rfind("cannot find tavrelin_no_such_procedure in user32.dll", 0), 0u)
        << err.text();
  }
}

TEST(SystemKeyboardWin32, SendsThroughUser32) {
  // F24 down and up: a key that nothing here listens to.
  EXPECT_EQ(SystemKeyboard().Send({0x87, 0x07, 0x0, 0}), Error());
  EXPECT_EQ(SystemKeyboard().Send({0x87, 0x07, 0x2, 0}), Error());
  EXPECT_NE(GetModuleHandleA("user32.dll"), nullptr);
}

}  // namespace
}  // namespace tavrelin::keys
