// Linux key codes: which kernel key (KEY_* of <linux/input-event-codes.h>)
// a keyboard event stands for. Scan-code events go by their PC set-1 scan
// code; virtual-key events by the Windows virtual-key code, with the OEM
// keys as on a US layout.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "keys/keyboard.h"

namespace tavrelin::keys {

// LinuxKeyFor returns the KEY_* code that `event` presses or releases, or
// nothing when the key has no Linux equivalent (the event is then skipped,
// as Windows ignores a virtual key that it does not know).
std::optional<uint16_t> LinuxKeyFor(const KeyEvent& event);

// IsKeyUp tells a key-up event (KEYEVENTF_KEYUP) from a key-down.
bool IsKeyUp(const KeyEvent& event);

// LinuxKeysUsed lists every KEY_* code that LinuxKeyFor can return, each
// once: the keys a virtual keyboard must declare.
std::span<const uint16_t> LinuxKeysUsed();

}  // namespace tavrelin::keys
