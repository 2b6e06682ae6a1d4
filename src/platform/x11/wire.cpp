// Wire encodings of the X11 core protocol and the XTEST extension.
#include "platform/x11/wire.h"

namespace tavrelin::x11 {
namespace {

constexpr uint8_t kQueryExtension = 98;
constexpr uint8_t kGetInputFocus = 43;
constexpr uint8_t kXTestFakeInput = 2;  // the minor opcode within XTEST
constexpr uint8_t kKeyPress = 2, kKeyRelease = 3;
constexpr uint8_t kGenericEvent = 35;

size_t Pad4(size_t n) { return (4 - n % 4) % 4; }

void Put8(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }
void Put16(std::string& out, uint16_t v) {
  Put8(out, v & 0xff);
  Put8(out, v >> 8);
}
void PutPadded(std::string& out, std::string_view bytes) {
  out.append(bytes);
  out.append(Pad4(bytes.size()), '\0');
}

uint8_t At8(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }
uint16_t At16(std::string_view s, size_t i) {
  return static_cast<uint16_t>(At8(s, i) | At8(s, i + 1) << 8);
}
uint32_t At32(std::string_view s, size_t i) {
  return At16(s, i) | static_cast<uint32_t>(At16(s, i + 2)) << 16;
}

// Reason trims the padding and line ends a server leaves after its text.
std::string Reason(std::string_view text) {
  while (!text.empty() && (text.back() == '\0' || text.back() == '\n' || text.back() == ' ')) {
    text.remove_suffix(1);
  }
  return text.empty() ? "no reason given" : std::string(text);
}

}  // namespace

std::string SetupRequest(std::string_view auth_name, std::string_view auth_data) {
  std::string out;
  Put8(out, 'l');  // little-endian
  Put8(out, 0);
  Put16(out, 11);  // protocol major version
  Put16(out, 0);   // minor version
  Put16(out, static_cast<uint16_t>(auth_name.size()));
  Put16(out, static_cast<uint16_t>(auth_data.size()));
  Put16(out, 0);
  PutPadded(out, auth_name);
  PutPadded(out, auth_data);
  return out;
}

size_t SetupReplySize(std::string_view header) {
  return kSetupHeaderSize + 4 * static_cast<size_t>(At16(header, 6));
}

std::pair<Setup, Error> ParseSetupReply(std::string_view reply) {
  Setup setup;
  if (reply.size() < kSetupHeaderSize) return {setup, Error("short set-up reply")};
  switch (At8(reply, 0)) {
    case 0: {  // Failed: the reason's length is in byte 1
      std::string_view reason = reply.substr(kSetupHeaderSize, At8(reply, 1));
      return {setup, Error("X server refused the connection: " + Reason(reason))};
    }
    case 2:  // Authenticate: the reason fills the rest
      return {setup,
              Error("X server wants authentication: " + Reason(reply.substr(kSetupHeaderSize)))};
    case 1:
      break;
    default:
      return {setup, Error("bad set-up reply")};
  }
  // Success: the key code range sits at bytes 34 and 35.
  if (reply.size() < 40) return {setup, Error("short set-up reply")};
  setup.min_keycode = At8(reply, 34);
  setup.max_keycode = At8(reply, 35);
  return {setup, Error()};
}

std::string QueryExtensionRequest(std::string_view name) {
  std::string out;
  Put8(out, kQueryExtension);
  Put8(out, 0);
  Put16(out, static_cast<uint16_t>(2 + (name.size() + Pad4(name.size())) / 4));
  Put16(out, static_cast<uint16_t>(name.size()));
  Put16(out, 0);
  PutPadded(out, name);
  return out;
}

std::string GetInputFocusRequest() {
  std::string out;
  Put8(out, kGetInputFocus);
  Put8(out, 0);
  Put16(out, 1);
  return out;
}

std::string FakeKeyRequest(uint8_t opcode, uint8_t keycode, bool press) {
  std::string out;
  Put8(out, opcode);
  Put8(out, kXTestFakeInput);
  Put16(out, 9);  // 36 bytes
  Put8(out, press ? kKeyPress : kKeyRelease);
  Put8(out, keycode);
  // Then: padding, time (0: at once), root window (none), padding, the
  // pointer position, padding and the device (none), all zero.
  out.append(36 - out.size(), '\0');
  return out;
}

uint64_t MessageExtraSize(std::string_view message) {
  // An event's top bit marks one that a client sent.
  bool sized = At8(message, 0) == kReplyCode || (At8(message, 0) & 0x7f) == kGenericEvent;
  return sized ? 4 * uint64_t{At32(message, 4)} : 0;
}

uint16_t MessageSequence(std::string_view message) { return At16(message, 2); }

Extension ParseQueryExtensionReply(std::string_view reply) {
  return {At8(reply, 8) != 0, At8(reply, 9)};
}

}  // namespace tavrelin::x11
