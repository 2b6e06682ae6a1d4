// KeySequence: the tap of a list of key codes, and the keybd_event arguments
// of one key code.
#include "keys/key_sequence.h"

namespace tavrelin::keys {
namespace {

// kFirstVirtualKey: codes from here up are virtual keys (code - 0xFFF).
constexpr KeyCode kFirstVirtualKey = 0xFFF;

}  // namespace

KeyEvent KeyEventFor(KeyCode code, bool keyUp) {
  bool scan = code < kFirstVirtualKey;
  KeyCode value = scan ? code : code - kFirstVirtualKey;
  uint32_t flags = (scan ? kScanCodeFlag : 0) | (keyUp ? kKeyUpFlag : 0);
  // bScan is value + 0x80 cut to 8 bits, for downs and ups alike.
  return KeyEvent{static_cast<uint8_t>(value), static_cast<uint8_t>(value + 0x80), flags, 0};
}

KeySequence::KeySequence() : keyboard_(&BuildKeyboard()) {}

KeySequence::KeySequence(Keyboard* keyboard) : keyboard_(keyboard) {}

Error KeySequence::Tap() {
  for (bool keyUp : {false, true}) {
    for (KeyCode code : keys_) {
      if (Error err = keyboard_->Send(KeyEventFor(code, keyUp))) return err;
    }
  }
  return Error();
}

}  // namespace tavrelin::keys
