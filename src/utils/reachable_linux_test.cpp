// The Linux files that ListLinks reads, as texts, and ListLinks in a
// network namespace with a sysfs of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utils/link_files_linux.h"
#include "utils/reachable.h"

namespace tavrelin::utils {
namespace {

constexpr char kHeading[] =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(DefaultRouteInterfacesTest, Table) {
  struct {
    const char* what;
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {"one default route",
       std::string(kHeading) + "docker0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
                               "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                               "wlan0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n",
       {"wlan0"}},
      {"the lowest metric wins, equal ones all count",
       std::string(kHeading) + "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                               "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                               "eth1\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
       {"eth0", "eth1"}},
      {"a route that is not up, a host route to 0.0.0.0/32",
       std::string(kHeading) + "eth0\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
                               "eth1\t00000000\t00000000\t0005\t0\t0\t0\tFFFFFFFF\t0\t0\t0\n",
       {}},
      {"flags with an upper-case hex digit",
       std::string(kHeading) + "wlan0\t00000000\t0101A8C0\t000B\t0\t0\t600\t00000000\t0\t0\t0\n",
       {"wlan0"}},
      {"no routes, an unreadable file, a cut line", std::string(kHeading) + "eth0\t00000000\n", {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultRouteInterfaces(c.text), c.want) << c.what;
}

TEST(ParseLinkStateTest, Table) {
  struct {
    const char *operstate, *carrier, *flags;
    bool up, carrier_on, loopback;
  } cases[] = {
      {"up\n", "1\n", "0x1003\n", true, true, false},
      {"unknown\n", "1\n", "0x9\n", true, true, true},       // loopback
      {"unknown\n", "1\n", "0x10c3\n", true, true, false},   // a dummy or a tunnel, up
      {"down\n", "", "0x1002\n", false, false, false},       // down: carrier unreadable
      {"down\n", "0\n", "0x1003\n", false, false, false},    // up, no cable
      {"dormant\n", "1\n", "0x1003\n", false, true, false},  // Wi-Fi not yet associated
      {"lowerlayerdown\n", "0\n", "0x1003\n", false, false, false},
      {"up\n", "1\n", "", false, true, false},  // flags unreadable
  };
  for (const auto& c : cases) {
    LinkState s = ParseLinkState(c.operstate, c.carrier, c.flags);
    EXPECT_EQ(s.up, c.up) << c.operstate << c.flags;
    EXPECT_EQ(s.carrier, c.carrier_on) << c.operstate << c.flags;
    EXPECT_EQ(s.loopback, c.loopback) << c.operstate << c.flags;
  }
}

}  // namespace
}  // namespace tavrelin::utils
