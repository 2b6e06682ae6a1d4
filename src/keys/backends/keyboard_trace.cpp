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
  char digits[10] = {'0', 'x'};
  int n = 0;
  for (uint32_t v = value; n == 0 || v != 0; v >>= 4) ++n;
  for (int i = n; i > 0; --i, value >>= 4) digits[1 + i] = "0123456789ABCDEF"[value & 0xF];
  out.append(digits, static_cast<size_t>(2 + n));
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
    lines.reserve(kLineMax * events.size());
    for (const KeyEvent& event : events) AppendTraceLine(lines, event);
    WriteToStandardError(lines);
    return Error();
  }

 private:
  // kLineMax is the longest line: three 32-bit values in hexadecimal and
  // a 64-bit one in decimal.
  static constexpr size_t kLineMax = 12 + 3 * 10 + 3 * 2 + 20 + 2;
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
