// KeySequence: the tap of a list of key codes, and the keybd_event arguments
// of one key code.
#include "keys/key_sequence.h"

#include <vector>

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
  // A tap's events go to the back-end together.
  std::vector<KeyEvent> events;
  events.reserve(2 * keys_.size());
  for (bool keyUp : {false, true}) {
    for (KeyCode code : keys_) events.push_back(KeyEventFor(code, keyUp));
  }
  return keyboard_->SendAll(events);
}

}  // namespace tavrelin::keys
