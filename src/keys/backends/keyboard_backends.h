// Keyboard back-ends. BuildKeyboard() hands out one of them, chosen at build
// time; all of them are built so that each can be tested on its own.
#pragma once

#include <string>

#include "keys/keyboard.h"

namespace tavrelin::keys {

// SystemKeyboard is the operating system's own key injection: on Windows,
// user32 keybd_event (loaded on first use); on Linux, the kernel key of each
// event pressed on a uinput virtual keyboard or, where that cannot be made,
// through the X server's XTEST extension (keyboard_linux.h). An event fails
// only when neither can be reached, and the next one tries again.
Keyboard& SystemKeyboard();

// TraceKeyboard writes each event to standard error as one line (see
// FormatTraceLine) and never fails. Tests of the whole program read it.
Keyboard& TraceKeyboard();

// FormatTraceLine returns the trace line of one event, newline included, e.g.
// "keybd_event(0xB3, 0x33, 0x0, 0)\n": bVk, bScan and dwFlags in upper-case
// hexadecimal with "0x" and no leading zeros, dwExtraInfo in decimal.
std::string FormatTraceLine(const KeyEvent& event);

}  // namespace tavrelin::keys
