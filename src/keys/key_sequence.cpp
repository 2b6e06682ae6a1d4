// KeySequence: the tap of a list of key codes, and the keybd_event arguments
// of one key code.
#include "keys/key_sequence.h"

#include <span>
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
  // A tap's events go to the back-end together; those of a few keys are
  // made on the stack.
  constexpr size_t kOnStack = 8;
  KeyEvent on_stack[kOnStack];
  std::vector<KeyEvent> on_heap;
  const size_t count = 2 * keys_.size();
  if (count > kOnStack) on_heap.resize(count);
  std::span<KeyEvent> events(count > kOnStack ? on_heap.data() : on_stack, count);
  size_t n = 0;
  for (bool keyUp : {false, true}) {
    for (KeyCode code : keys_) events[n++] = KeyEventFor(code, keyUp);
  }
  return keyboard_->SendAll(events);
}

}  // namespace tavrelin::keys
