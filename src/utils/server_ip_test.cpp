// Tests for ChooseServerIp over hand-made interface lists, and a smoke test
// of the system's own listing.
#include "utils/server_ip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrelin::utils {
namespace {

using Kind = InterfaceAddress::Kind;

InterfaceAddress V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return {Kind::kIpNet, {a, b, c, d}, {255, 255, 0, 0}};
}

// Mapped is a.b.c.d in its 16-byte form, ::ffff:a.b.c.d.
InterfaceAddress Mapped(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return {Kind::kIpNet,
          {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, a, b, c, d},
          std::vector<uint8_t>(16, 0xff)};
}

InterfaceAddress V6(std::vector<uint8_t> ip) {
  ip.resize(16, 0);
  return {Kind::kIpNet, ip, std::vector<uint8_t>(16, 0xff)};
}

// Other is an entry of another kind; it may still carry IP bytes, as an IP
// address that came without a mask does.
InterfaceAddress Other(std::vector<uint8_t> ip = {}) { return {Kind::kOther, std::move(ip), {}}; }

TEST(ChooseServerIpTest, Table) {
  struct Case {
    const char* what;
    std::vector<NetInterface> interfaces;
    std::string want;  // empty: no private address
  } cases[] = {
      {"172.16/12 bounds, in order",
       {{"lo", {V4(172, 15, 0, 9), V4(172, 16, 0, 9), V4(172, 32, 0, 9)}}},
       "172.16.0.9"},
      {"top of 172.16/12", {{"a", {V4(172, 32, 0, 1), V4(172, 31, 255, 254)}}}, "172.31.255.254"},
      {"10.x on an earlier interface wins",
       {{"a", {V4(10, 0, 0, 5)}}, {"b", {V4(172, 15, 0, 9), V4(172, 16, 0, 9)}}},
       "10.0.0.5"},
      {"first interface has none",
       {{"a", {V4(127, 0, 0, 1), V4(8, 8, 8, 8)}}, {"b", {V4(192, 168, 1, 20)}}},
       "192.168.1.20"},
      {"first private address of an interface",
       {{"a", {V4(192, 168, 0, 1), V4(10, 0, 0, 1)}}},
       "192.168.0.1"},
      {"192.168/16 only",
       {{"a", {V4(192, 169, 0, 1), V4(192, 167, 0, 1), V4(193, 168, 0, 1)}}},
       ""},
      {"IPv4 in IPv6 form",
       {{"a", {V6({0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), Mapped(10, 1, 2, 3)}}},
       "10.1.2.3"},
      {"mapped public address", {{"a", {Mapped(8, 8, 4, 4)}}}, ""},
      {"almost mapped: ::fffe prefix",
       {{"a", {V6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xfe, 10, 0, 0, 1})}}},
       ""},
      {"almost mapped: nonzero head",
       {{"a", {V6({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 0, 0, 1})}}},
       ""},
      {"IPv4-compatible ::a.b.c.d is not IPv4",
       {{"a", {V6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 1})}}},
       ""},
      {"loopback, link-local, public",
       {{"lo", {V4(127, 0, 0, 1), V4(127, 10, 0, 1)}},
        {"e", {V4(169, 254, 1, 1), V4(11, 0, 0, 1), V4(100, 64, 0, 1)}}},
       ""},
      {"unique local IPv6 never chosen",
       {{"a", {V6({0xfd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), V6({0xfc, 0x10})}}},
       ""},
      {"entries without a mask skipped",
       {{"a", {Other({10, 0, 0, 1}), Other(), V4(172, 20, 1, 1)}}},
       "172.20.1.1"},
      {"only entries without a mask", {{"a", {Other({192, 168, 1, 1})}}}, ""},
      {"odd-sized address skipped",
       {{"a", {{Kind::kIpNet, {10, 0, 0}, {255, 0, 0}}, V4(10, 9, 9, 9)}}},
       "10.9.9.9"},
      {"interfaces without addresses",
       {{"a", {}}, {"b", {}}, {"c", {V4(10, 0, 0, 7)}}},
       "10.0.0.7"},
      {"no interfaces", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto [ip, err] = ChooseServerIp(c.interfaces);
    if (c.want.empty()) {
      EXPECT_EQ(err, Error("no private IP address found"));
    } else {
      EXPECT_TRUE(err.ok()) << err.text();
      EXPECT_EQ(ip.ToString(), c.want);
    }
  }
}

TEST(Ipv4Test, DottedDecimal) {
  EXPECT_EQ((Ipv4{{0, 0, 0, 0}}).ToString(), "0.0.0.0");
  EXPECT_EQ((Ipv4{{192, 168, 1, 20}}).ToString(), "192.168.1.20");
  EXPECT_EQ((Ipv4{{255, 10, 0, 255}}).ToString(), "255.10.0.255");
}

// The system's list: it can be had, and every IP entry is well formed.
TEST(ListInterfacesTest, EntriesAreWellFormed) {
  auto [interfaces, err] = ListInterfaces();
  ASSERT_TRUE(err.ok()) << err.text();
  for (const NetInterface& iface : interfaces) {
    for (const InterfaceAddress& a : iface.addresses) {
      if (a.kind != Kind::kIpNet) continue;
      EXPECT_TRUE(a.ip.size() == 4 || a.ip.size() == 16) << iface.name;
      EXPECT_EQ(a.mask.size(), a.ip.size()) << iface.name;
    }
  }
}

}  // namespace
}  // namespace tavrelin::utils
