// Keyboard: the seam between key injection and the operating system. One
// event is exactly the four arguments of Windows' keybd_event.
#pragma once

#include <cstdint>

#include "platform/error.h"

namespace tavrelin::keys {

struct KeyEvent {
  uint8_t vk;       // bVk
  uint8_t scan;     // bScan
  uint32_t flags;   // dwFlags: 0x8 KEYEVENTF_SCANCODE, 0x2 KEYEVENTF_KEYUP
  uintptr_t extra;  // dwExtraInfo
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Send synthesises one event. It fails only when the system facility is
  // unavailable; a failure is not remembered, the next call tries again.
  virtual Error Send(const KeyEvent& event) = 0;
};

// BuildKeyboard is the back-end chosen at build time (TAVRELIN_KEYBOARD):
// the system's own ("native") or a trace of each event on standard error.
Keyboard& BuildKeyboard();

}  // namespace tavrelin::keys
