// KeySequence: the keyboard-event synthesis object. It holds an ordered list
// of key codes; Tap sends a key-down for each code in order, then a key-up
// for each, through a Keyboard back-end.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "keys/keyboard.h"
#include "platform/error.h"

namespace tavrelin::keys {

// A key code: below 0xFFF a scan code (PC set 1); from 0xFFF up a Windows
// virtual-key code plus 0xFFF.
using KeyCode = int64_t;

// KeyEventFor returns the keybd_event arguments that send `code` down (or up,
// with `keyUp`). A code below 0xFFF goes as scan code s: bVk s, bScan s + 0x80,
// flags 0x8 (0xA up). Otherwise as virtual key k = code - 0xFFF: bVk k, bScan
// the low 8 bits of k + 0x80, flags 0x0 (0x2 up). dwExtraInfo is always 0.
KeyEvent KeyEventFor(KeyCode code, bool keyUp);

class KeySequence {
 public:
  // A sequence that taps through the build's keyboard back-end.
  KeySequence();
  // A sequence that taps through `keyboard` (not owned), e.g. a recorder.
  explicit KeySequence(Keyboard* keyboard);

  void SetKeys(std::vector<KeyCode> keys) { keys_ = std::move(keys); }
  const std::vector<KeyCode>& keys() const { return keys_; }

  // Tap sends the down events, then the up events. It fails only when the
  // back-end cannot send (e.g. the system entry point cannot be found), in
  // which case nothing further is sent.
  Error Tap();

 private:
  Keyboard* keyboard_;
  std::vector<KeyCode> keys_;
};

}  // namespace tavrelin::keys
