// Keyboard: the seam between key injection and the operating system. One
// event is exactly the four arguments of Windows' keybd_event.
#pragma once

#include <cstdint>
#include <span>

#include "platform/error.h"

namespace tavrelin::keys {

struct KeyEvent {
  uint8_t vk;       // bVk
  uint8_t scan;     // bScan
  uint32_t flags;   // dwFlags, of the bits named below
  uintptr_t extra;  // dwExtraInfo
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// The bits of KeyEvent::flags that this program sets or reads.
inline constexpr uint32_t kKeyUpFlag = 0x2;     // KEYEVENTF_KEYUP
inline constexpr uint32_t kScanCodeFlag = 0x8;  // KEYEVENTF_SCANCODE

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Send synthesises one event. It fails only when the system facility is
  // unavailable; a failure is not remembered, the next call tries again.
  virtual Error Send(const KeyEvent& event) = 0;
  // Ready tells, pressing nothing, whether keys can be pressed: it fails
  // with the text that a key press would fail with now. A back-end that
  // makes its way of pressing keys on first use makes it here, and keeps it.
  virtual Error Ready() { return Error(); }
  // SendAll synthesises `events` in order and stops at the first that
  // fails. A back-end that can hand several events to the system at once
  // overrides it.
  virtual Error SendAll(std::span<const KeyEvent> events) {
    for (const KeyEvent& event : events) {
      if (Error err = Send(event)) return err;
    }
    return Error();
  }
};

// BuildKeyboard is the back-end chosen at build time (TAVRELIN_KEYBOARD):
// the system's own ("native") or a trace of each event on standard error.
Keyboard& BuildKeyboard();

}  // namespace tavrelin::keys
