// Xauthority: the entries of an Xauthority file (the cookies X clients show
// the server), and the choice of the one for a display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrelin::x11 {

// Address families of Xauthority entries.
inline constexpr uint16_t kFamilyInternet = 0;   // a 4-byte IPv4 address
inline constexpr uint16_t kFamilyInternet6 = 6;  // a 16-byte IPv6 address
inline constexpr uint16_t kFamilyLocal = 256;    // a host name, for local sockets
inline constexpr uint16_t kFamilyWild = 65535;   // any address

// kMagicCookie is the one authorisation protocol this client speaks.
inline constexpr std::string_view kMagicCookie = "MIT-MAGIC-COOKIE-1";

struct AuthEntry {
  uint16_t family = 0;
  std::string address;  // bytes: a host name or a binary address
  std::string number;   // the display number in decimal, or empty for any
  std::string name;     // the protocol, such as kMagicCookie
  std::string data;     // the cookie itself
};

// ParseXauthority reads the entries of an Xauthority file: each a
// big-endian 16-bit family and four fields, each a big-endian 16-bit length
// followed by that many bytes. A truncated last entry is dropped.
std::vector<AuthEntry> ParseXauthority(std::string_view bytes);

// ChooseCookie gives the first kMagicCookie entry that fits: its family is
// wild, or it is `family` with the same address; and its number is empty or
// `number`. Nothing fits: no entry.
std::optional<AuthEntry> ChooseCookie(const std::vector<AuthEntry>& entries, uint16_t family,
                                      std::string_view address, int number);

}  // namespace tavrelin::x11
