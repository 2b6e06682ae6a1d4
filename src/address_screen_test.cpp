// AddressScreen: the lines and the code that a terminal shows under the
// start-up line, for PCs with networks as they are at home, and for windows
// of several sizes.
#include "address_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qr/half_blocks.h"
#include "platform/qr/qr_code.h"

namespace tavrelin {
namespace {

using utils::Ipv4;
using utils::LinkFacts;

Ipv4 Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return Ipv4{{a, b, c, d}}; }

LinkFacts Link(std::string name, Ipv4 ip, bool connected, bool physical, bool default_route) {
  LinkFacts link;
  link.name = std::move(name);
  link.up = link.carrier = connected;
  link.physical = physical;
  link.default_route = default_route;
  link.addresses = {ip};
  return link;
}

const LinkFacts kDocker = Link("docker0", Ip(172, 17, 0, 1), false, false, false);
const LinkFacts kWlan = Link("wlan0", Ip(192, 168, 1, 20), true, true, true);
const LinkFacts kWireGuard = Link("wg0", Ip(10, 8, 0, 2), true, false, false);
const LinkFacts kVbox = Link("vboxnet0", Ip(192, 168, 56, 1), true, false, false);

std::vector<std::string> CodeOf(const std::string& address) {
  auto [code, err] = qr::Encode(address, 72);
  EXPECT_TRUE(err.ok()) << address;
  return qr::HalfBlockRows(code, 4);
}

// Lines renders the parts one a line, a code as "QR <address>" when it is
// the code of `address`.
std::vector<std::string> Lines(const std::vector<ScreenPart>& parts, const std::string& address) {
  std::vector<std::string> lines;
  for (const ScreenPart& part : parts) {
    if (part.code.empty()) {
      lines.push_back(part.text);
    } else {
      lines.push_back(part.code == CodeOf(address) ? "QR " + address : "QR of something else");
    }
  }
  return lines;
}

TEST(AddressScreenTest, TheCodeHoldsTheAddressThePhoneCanReach) {
  struct Case {
    const char* what;
    Ipv4 startup;
    std::vector<LinkFacts> links;
    std::string code;
    std::vector<std::string> want;
  } cases[] = {
      {"the start-up line's address is the best",
       Ip(192, 168, 1, 20),
       {kWlan},
       "http://192.168.1.20:8080",
       {"QR http://192.168.1.20:8080", kScanHint}},
      {"Docker's bridge without a link, listed first",
       Ip(172, 17, 0, 1),
       {kDocker, kWlan},
       "http://192.168.1.20:8080",
       {"The phone cannot reach 172.17.0.1 (docker0 is not connected). On this network use "
        "http://192.168.1.20:8080 (wlan0):",
        "QR http://192.168.1.20:8080", kScanHint}},
      {"a virtual network that is up, and a VPN",
       Ip(192, 168, 56, 1),
       {kVbox, kWireGuard, kWlan},
       "http://192.168.1.20:8080",
       {"The phone may not reach 192.168.56.1 (vboxnet0 is a virtual network). On this network "
        "use http://192.168.1.20:8080 (wlan0):",
        "QR http://192.168.1.20:8080", kScanHint, "Also http://192.168.56.1:8080 (vboxnet0)",
        "Also http://10.8.0.2:8080 (wg0)"}},
      {"no interface qualifies",
       Ip(172, 17, 0, 1),
       {kDocker},
       "http://172.17.0.1:8080",
       {"This PC seems not to be connected to a network: a phone can reach it once it is.",
        "QR http://172.17.0.1:8080", kScanHint}},
      {"the start-up line's address on an interface that is gone",
       Ip(10, 9, 9, 9),
       {kWlan},
       "http://192.168.1.20:8080",
       {"On this network use http://192.168.1.20:8080 (wlan0):", "QR http://192.168.1.20:8080",
        kScanHint}},
  };
  for (const Case& c : cases) {
    ScreenFacts facts{c.startup, "8080", c.links, 0, 0, {}};
    EXPECT_EQ(Lines(AddressScreen(facts), c.code), c.want) << c.what;
  }
}

// The code of "http://10.0.0.5:18401" is 33 columns and 17 rows wide.
TEST(AddressScreenTest, TheCodeOnlyWhenItFitsTheWindow) {
  const std::string address = "http://10.0.0.5:18401";
  const std::string says_address = "Scan this with the phone's camera, or open " + address;
  const std::string cut_off =
      "This PC seems not to be connected to a network: a phone can reach it once it is.";
  struct Case {
    int columns, rows;
    std::vector<LinkFacts> links;
    std::vector<std::string> want;
  } cases[] = {
      {80, 24, {}, {cut_off, "QR " + address, kScanHint}},
      {33, 0, {}, {cut_off, "QR " + address, kScanHint}},
      // The start-up line (1 row), the line above (2 rows in 40 columns),
      // the code, the hint (2 rows) and the cursor's row are 23 rows.
      {40, 23, {}, {cut_off, "QR " + address, kScanHint}},
      {40, 22, {}, {cut_off, "QR " + address, says_address}},
      {40, 20, {}, {cut_off, "QR " + address, says_address}},
      {80, 20, {}, {cut_off, "QR " + address, says_address}},
      {80,
       18,
       {},
       {cut_off, "Make the window at least 19 lines tall to see a QR code of the address."}},
      {40,
       19,
       {},
       {cut_off, "Make the window at least 20 lines tall to see a QR code of the address."}},
      {30,
       12,
       {},
       {cut_off, "Widen the window to at least 33 columns to see a QR code of the address."}},
      {32,
       50,
       {},
       {cut_off, "Widen the window to at least 33 columns to see a QR code of the address."}},
  };
  for (const Case& c : cases) {
    ScreenFacts facts{Ip(10, 0, 0, 5), "18401", c.links, c.columns, c.rows, {}};
    EXPECT_EQ(Lines(AddressScreen(facts), address), c.want) << c.columns << "x" << c.rows;
  }
}

// The lines under the code count too: with two more addresses, the code
// and the lines under it need 21 rows of 80 columns, and the start-up line
// one more.
TEST(AddressScreenTest, TheLinesUnderTheCodeCount) {
  const std::string address = "http://192.168.1.20:8080";
  const std::vector<std::string> also = {"Also http://192.168.56.1:8080 (vboxnet0)",
                                         "Also http://10.8.0.2:8080 (wg0)"};
  struct Case {
    int rows;
    std::vector<std::string> want;
  } cases[] = {
      {22, {"QR " + address, kScanHint, also[0], also[1]}},
      {21,
       {"QR " + address, "Scan this with the phone's camera, or open " + address, also[0],
        also[1]}},
      {20,
       {"Make the window at least 21 lines tall to see a QR code of the address.", also[0],
        also[1]}},
  };
  for (const Case& c : cases) {
    ScreenFacts facts{Ip(192, 168, 1, 20), "8080", {kWlan, kVbox, kWireGuard}, 80, c.rows, {}};
    EXPECT_EQ(Lines(AddressScreen(facts), address), c.want) << c.rows;
  }
  // A line that start-up writes after the screen (keys that cannot be
  // pressed) counts as well, and comes last.
  const std::string keys = "This PC cannot press keys yet.";
  ScreenFacts facts{Ip(192, 168, 1, 20), "8080", {kWlan, kVbox, kWireGuard}, 80, 22, {keys}};
  EXPECT_EQ(Lines(AddressScreen(facts), address),
            (std::vector<std::string>{"QR " + address,
                                      "Scan this with the phone's camera, or open " + address,
                                      also[0], also[1], keys}));
  facts.rows = 21;
  EXPECT_EQ(Lines(AddressScreen(facts), address),
            (std::vector<std::string>{
                "Make the window at least 22 lines tall to see a QR code of the address.", also[0],
                also[1], keys}));
}

}  // namespace
}  // namespace tavrelin
