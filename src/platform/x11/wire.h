// Wire: the bytes of the X11 messages this client sends and reads, as pure
// functions. Everything is little-endian: the client says so in its set-up
// request, and the server then speaks the same order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"

namespace tavrelin::x11 {

// SetupRequest opens a connection: protocol 11.0, with the authorisation
// protocol `auth_name` and its data (both may be empty).
std::string SetupRequest(std::string_view auth_name, std::string_view auth_data);

// kSetupHeaderSize bytes start every set-up reply; SetupReplySize gives the
// whole reply's size from them.
inline constexpr size_t kSetupHeaderSize = 8;
size_t SetupReplySize(std::string_view header);

// Setup is what this client takes from an accepted connection.
struct Setup {
  uint8_t min_keycode = 0;
  uint8_t max_keycode = 0;
};

// ParseSetupReply reads a whole set-up reply. A refusal fails with the
// server's reason ("X server refused the connection: <reason>" or, when it
// wants more authentication, "X server wants authentication: <reason>").
std::pair<Setup, Error> ParseSetupReply(std::string_view reply);

// Core requests. Each request advances the connection's sequence number by
// one; replies, errors and events carry the number of the last request the
// server had read.
std::string QueryExtensionRequest(std::string_view name);
std::string GetInputFocusRequest();

// FakeKeyRequest is the XTEST extension's FakeInput (major opcode `opcode`)
// pressing or releasing key code `keycode` at once.
std::string FakeKeyRequest(uint8_t opcode, uint8_t keycode, bool press);

// Everything the server sends after set-up is 32 bytes, except that a reply
// or a generic event is followed by 4 * its length field more.
inline constexpr size_t kMessageSize = 32;
inline constexpr uint8_t kErrorCode = 0;
inline constexpr uint8_t kReplyCode = 1;
uint64_t MessageExtraSize(std::string_view message);
uint16_t MessageSequence(std::string_view message);

// QueryExtensionReply: a 32-byte QueryExtension reply read into whether the
// extension is present and its major opcode.
struct Extension {
  bool present = false;
  uint8_t major_opcode = 0;
};
Extension ParseQueryExtensionReply(std::string_view reply);

}  // namespace tavrelin::x11
