// TraceKeyboard: every event becomes one line on standard error (a tap's
// lines in one write), so that a test can see what a key command would have
// sent to the system.
#include <charconv>
#include <cstdint>
#include <span>
#include <string>

#include "keys/backends/keyboard_backends.h"
#include "keys/backends/stderr_output.h"

namespace tavrelin::keys {
namespace {

// AppendHex appends "0x" and `value` in upper-case hexadecimal digits, no
// leading zeros ("0x0" for zero).
void AppendHex(std::string& out, uint32_t value) {
  char digits[8];
  int n = 0;
  do {
    digits[n++] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  out += "0x";
  while (n > 0) out += digits[--n];
}

// AppendTraceLine appends the trace line of `event` (see FormatTraceLine).
void AppendTraceLine(std::string& out, const KeyEvent& event) {
  out += "keybd_event(";
  AppendHex(out, event.vk);
  out += ", ";
  AppendHex(out, event.scan);
  out += ", ";
  AppendHex(out, event.flags);
  out += ", ";
  char extra[24];
  out.append(extra, std::to_chars(extra, extra + sizeof extra, event.extra).ptr);
  out += ")\n";
}

class Trace final : public Keyboard {
 public:
  Error Send(const KeyEvent& event) override { return SendAll(std::span(&event, 1)); }
  // A tap's lines go out in one write.
  Error SendAll(std::span<const KeyEvent> events) override {
    std::string lines;
    for (const KeyEvent& event : events) AppendTraceLine(lines, event);
    WriteToStandardError(lines);
    return Error();
  }
};

}  // namespace

std::string FormatTraceLine(const KeyEvent& event) {
  std::string line;
  AppendTraceLine(line, event);
  return line;
}

Keyboard& TraceKeyboard() {
  static Trace keyboard;
  return keyboard;
}

}  // namespace tavrelin::keys
