// Xauthority parsing and the choice of a cookie.
#include "platform/x11/xauthority.h"

namespace tavrelin::x11 {
namespace {

// Cursor reads big-endian fields from the front of `rest`; ok turns false at
// the first field that does not fit and stays so.
struct Cursor {
  std::string_view rest;
  bool ok = true;

  uint16_t Card16() {
    if (rest.size() < 2) {
      ok = false;
      return 0;
    }
    uint16_t v =
        static_cast<uint16_t>(static_cast<uint8_t>(rest[0]) << 8 | static_cast<uint8_t>(rest[1]));
    rest.remove_prefix(2);
    return v;
  }
  std::string Counted() {
    uint16_t n = Card16();
    if (!ok || rest.size() < n) {
      ok = false;
      return {};
    }
    std::string s(rest.substr(0, n));
    rest.remove_prefix(n);
    return s;
  }
};

}  // namespace

std::vector<AuthEntry> ParseXauthority(std::string_view bytes) {
  std::vector<AuthEntry> entries;
  Cursor in{bytes};
  while (!in.rest.empty()) {
    AuthEntry e;
    e.family = in.Card16();
    e.address = in.Counted();
    e.number = in.Counted();
    e.name = in.Counted();
    e.data = in.Counted();
    if (!in.ok) break;
    entries.push_back(std::move(e));
  }
  return entries;
}

std::optional<AuthEntry> ChooseCookie(const std::vector<AuthEntry>& entries, uint16_t family,
                                      std::string_view address, int number) {
  std::string wanted_number = std::to_string(number);
  for (const AuthEntry& e : entries) {
    bool address_fits = e.family == kFamilyWild || (e.family == family && e.address == address);
    bool number_fits = e.number.empty() || e.number == wanted_number;
    if (address_fits && number_fits && e.name == kMagicCookie) return e;
  }
  return std::nullopt;
}

}  // namespace tavrelin::x11
