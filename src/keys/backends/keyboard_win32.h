// User32Keyboard: the Windows back-end, keybd_event loaded from a library by
// name on first use. Included only by Windows files.
#pragma once

#include <memory>
#include <string>

#include "keys/keyboard.h"

namespace tavrelin::keys {

// NewUser32Keyboard returns a keyboard that sends each event through the
// procedure `procedure` of the library `library` (in the program:
// "keybd_event" of "user32.dll"). Nothing is loaded until the first Send.
// A failed load is that Send's error and is tried again on the next one.
std::unique_ptr<Keyboard> NewUser32Keyboard(std::string library, std::string procedure);

}  // namespace tavrelin::keys
