// RankReachable and Explain over hand-made interface facts, as PCs with
// Docker, virtual machines and VPNs have them; the words that mark a
// virtual Windows adapter; and the system's own facts.
#include "utils/reachable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrelin::utils {
namespace {

Ipv4 Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return Ipv4{{a, b, c, d}}; }

// Link is an interface that is up, has its carrier and is virtual unless
// the flags say otherwise.
LinkFacts Link(std::string name, std::vector<Ipv4> addresses, bool physical = false,
               bool default_route = false) {
  LinkFacts link;
  link.name = std::move(name);
  link.up = link.carrier = true;
  link.physical = physical;
  link.default_route = default_route;
  link.addresses = std::move(addresses);
  return link;
}

LinkFacts Down(LinkFacts link) {
  link.up = false;
  link.carrier = false;
  return link;
}

LinkFacts NoCarrier(LinkFacts link) {
  link.carrier = false;
  return link;
}

std::string Names(const std::vector<Reachable>& ranked) {
  std::string s;
  for (const Reachable& r : ranked) {
    if (!s.empty()) s += ' ';
    s += r.ip.ToString();
    s += '@';
    s += r.name;
  }
  return s;
}

TEST(RankReachableTest, Table) {
  LinkFacts lo = Link("lo", {Ip(10, 0, 0, 5)});
  lo.loopback = true;
  struct Case {
    const char* what;
    std::vector<LinkFacts> links;
    std::string want;
  } cases[] = {
      {"Docker's bridge without a container, listed before the Wi-Fi",
       {Down(Link("docker0", {Ip(172, 17, 0, 1)})),
        Link("wlan0", {Ip(192, 168, 1, 20)}, false, true)},
       "192.168.1.20@wlan0"},
      {"default route first, then physical, then virtual, each in the system's order",
       {Link("wg0", {Ip(10, 8, 0, 2)}), Link("eth1", {Ip(10, 1, 2, 3)}, true),
        Link("vboxnet0", {Ip(192, 168, 56, 1)}), Link("eth0", {Ip(192, 168, 1, 20)}, true),
        Link("wlan0", {Ip(192, 168, 2, 7), Ip(192, 168, 2, 8)}, true, true)},
       "192.168.2.7@wlan0 192.168.2.8@wlan0 10.1.2.3@eth1 192.168.1.20@eth0 10.8.0.2@wg0 "
       "192.168.56.1@vboxnet0"},
      {"a cable pulled out, a loopback with a private address",
       {lo, NoCarrier(Link("eth0", {Ip(192, 168, 1, 20)}, true, true)),
        Link("wlan0", {Ip(192, 168, 1, 21)}, true)},
       "192.168.1.21@wlan0"},
      {"up without its carrier only, or down with it",
       {NoCarrier(Link("eth0", {Ip(10, 0, 0, 1)}, true)),
        [] {
          LinkFacts l = Link("eth1", {Ip(10, 0, 0, 2)}, true);
          l.up = false;
          return l;
        }()},
       ""},
      {"nothing but loopback", {lo}, ""},
      {"an interface without a private address", {Link("eth0", {}, true, true)}, ""},
      {"a VPN that carries the default route comes first",
       {Link("eth0", {Ip(192, 168, 1, 20)}, true), Link("tun0", {Ip(10, 8, 0, 2)}, false, true)},
       "10.8.0.2@tun0 192.168.1.20@eth0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(RankReachable(c.links)), c.want) << c.what;
}

TEST(ExplainTest, SaysWhyTheInterfaceMayNotReachThePhone) {
  LinkFacts lo = Link("lo", {Ip(10, 0, 0, 5)});
  lo.loopback = true;
  std::vector<LinkFacts> links = {
      lo,
      Down(Link("docker0", {Ip(172, 17, 0, 1)})),
      NoCarrier(Link("eth0", {Ip(10, 1, 0, 1)}, true)),
      Link("vboxnet0", {Ip(192, 168, 56, 1)}),
      Link("eth1", {Ip(10, 2, 0, 1)}, true),
      Link("wlan0", {Ip(192, 168, 1, 20)}, true, true),
  };
  struct {
    Ipv4 ip;
    std::string name, why;
    bool certain;
  } cases[] = {
      {Ip(10, 0, 0, 5), "lo", "is this PC's own loopback", true},
      {Ip(172, 17, 0, 1), "docker0", "is not connected", true},
      {Ip(10, 1, 0, 1), "eth0", "is not connected", true},
      {Ip(192, 168, 56, 1), "vboxnet0", "is a virtual network", false},
      {Ip(10, 2, 0, 1), "eth1", "is not the network of the default route", false},
      {Ip(10, 9, 9, 9), "", "", false},
  };
  for (const auto& c : cases) {
    Explanation e = Explain(links, c.ip);
    EXPECT_EQ(e.name, c.name) << c.ip.ToString();
    EXPECT_EQ(e.why, c.why) << c.ip.ToString();
    EXPECT_EQ(e.certain, c.certain) << c.ip.ToString();
  }
}

TEST(IsVirtualAdapterDescriptionTest, Table) {
  for (const char* d :
       {"Hyper-V Virtual Ethernet Adapter", "vEthernet (WSL)",
        "VirtualBox Host-Only Ethernet Adapter", "VMware Virtual Ethernet Adapter for VMnet8",
        "VMnet1", "TAP-Windows Adapter V9", "Cisco AnyConnect Secure Mobility Client VPN",
        "WireGuard Tunnel", "Microsoft Wi-Fi Direct Virtual Adapter #2", "Npcap Loopback Adapter",
        "vEthernet (Default Switch)"}) {
    EXPECT_TRUE(IsVirtualAdapterDescription(d)) << d;
  }
  for (const char* d : {"Intel(R) Wi-Fi 6 AX201 160MHz", "Realtek PCIe GbE Family Controller",
                        "Intel(R) Ethernet Connection (7) I219-V", "Wi-Fi", "Ethernet 2",
                        "Killer(R) Wi-Fi 6E AX1675x 160MHz Wireless Network Adapter",
                        "Qualcomm Atheros QCA9377 Wireless Network Adapter"}) {
    EXPECT_FALSE(IsVirtualAdapterDescription(d)) << d;
  }
}

// The system's own facts: whatever the machine has, the listing works, and
// names each interface that the address listing names.
TEST(ListLinksTest, NamesTheSystemsInterfaces) {
  auto [links, err] = ListLinks();
  ASSERT_TRUE(err.ok()) << err.text();
  for (const LinkFacts& link : links) {
    EXPECT_FALSE(link.name.empty());
    if (link.loopback) {
      EXPECT_TRUE(RankReachable({link}).empty()) << link.name;
    }
  }
}

}  // namespace
}  // namespace tavrelin::utils
