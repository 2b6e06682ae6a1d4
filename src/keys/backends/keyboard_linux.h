// The Linux keyboard: each event becomes a kernel key code (KEY_*) pressed or
// released through a key sink, the uinput virtual keyboard or, where
// /dev/uinput cannot be used, the X server's XTEST extension. Included only
// by Linux files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "keys/keyboard.h"
#include "platform/error.h"
#include "platform/x11/connection.h"

namespace tavrelin::keys {

// KeySink presses and releases Linux keys somewhere. A failed Send means the
// sink is broken; the keyboard then drops it and opens a new one next time.
class KeySink {
 public:
  virtual ~KeySink() = default;
  virtual Error Send(uint16_t key, bool down) = 0;
};

// OpenedSink is what a sink opener gives: a sink, or an error saying why
// there is none. An opener that does not apply (an X sink with no DISPLAY)
// gives neither.
struct OpenedSink {
  std::unique_ptr<KeySink> sink;
  Error err;
};
using SinkOpener = std::function<OpenedSink()>;

// NewLinuxKeyboard returns a keyboard that maps each event to its KEY_* code
// (skipping, without error, keys that Linux lacks) and sends it through a
// sink opened on first use (or by Ready) and kept: `uinput` first, then
// `x11`. When neither opens, the event fails with "This PC cannot press keys
// yet: ..." and the reasons of both (an `x11` that does not apply: there is
// no X display), and the next event tries both again. Events are sent one at
// a time.
std::unique_ptr<Keyboard> NewLinuxKeyboard(SinkOpener uinput, SinkOpener x11);

// kVirtualKeyboardName is the name of the uinput device.
inline constexpr char kVirtualKeyboardName[] = "Tavrelin virtual keyboard";

// OpenUinputSink opens the uinput control device `path` (in the program:
// "/dev/uinput"), makes the virtual keyboard with every key that LinuxKeyFor
// can give, and waits once for desktops to take the new device up.
OpenedSink OpenUinputSink(const std::string& path);

// NewUinputSink writes input events to the open descriptor `fd` (owned; it
// is closed with the sink): each key change as an EV_KEY event followed by a
// SYN_REPORT, both in one write.
std::unique_ptr<KeySink> NewUinputSink(int fd);

// OpenXTestSink connects to the X display `display` (in the program: the
// DISPLAY variable, with the Xauthority file and host name of the
// environment) and presses keys through its XTEST extension, X key code =
// KEY_* code + 8; keys outside the server's key codes are skipped. An empty
// `display` does not apply.
OpenedSink OpenXTestSink(const std::string& display,
                         const x11::ConnectOptions& options = x11::DefaultConnectOptions());

}  // namespace tavrelin::keys
