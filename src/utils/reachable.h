// The addresses at which a phone on the PC's network can reach it, best
// first, for the terminal's QR code. The ranking (RankReachable) is a pure
// function of what the system tells about each interface (LinkFacts);
// ListLinks gathers those facts (reachable_linux.cpp, reachable_win32.cpp)
// without sending a packet.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "utils/server_ip.h"

namespace tavrelin::utils {

// LinkFacts is what the system tells of one interface.
struct LinkFacts {
  std::string name;             // as shown to the user: "wlan0", "Wi-Fi"
  bool up = false;              // administratively up and operating
  bool carrier = false;         // its link is there (a cable, a Wi-Fi association)
  bool loopback = false;        // the PC's own loopback
  bool default_route = false;   // the default IPv4 route leaves through it
  bool physical = false;        // a hardware adapter, not a bridge, VM or VPN adapter
  std::vector<Ipv4> addresses;  // its private IPv4 addresses, in the system's order
};

// Reachable is one address a phone may use and the interface that holds it.
struct Reachable {
  Ipv4 ip;
  std::string name;
};

// RankReachable lists the private addresses of the interfaces that are up,
// have their carrier and are not loopback: those of the default route's
// interfaces first, then those of the other physical interfaces, then the
// virtual ones'; within each group in the system's order.
std::vector<Reachable> RankReachable(const std::vector<LinkFacts>& links);

// Explanation says why a phone may not reach an address: the interface that
// holds it and the words after its name ("is not connected"). `certain`
// tells that the interface does not qualify at all (down, without its
// carrier, loopback), so no phone reaches the address through it.
struct Explanation {
  std::string name;  // empty when no interface holds the address
  std::string why;
  bool certain = false;
};

// Explain tells why `ip` may be out of a phone's reach, for an address that
// RankReachable does not put first.
Explanation Explain(const std::vector<LinkFacts>& links, const Ipv4& ip);

// IsVirtualAdapterDescription tells whether a Windows adapter's description
// names a virtual adapter: Hyper-V and WSL, VirtualBox, VMware, TAP, VPN and
// tunnel adapters, and the like.
bool IsVirtualAdapterDescription(std::string_view description);

// ListLinks gathers the facts of the host's interfaces in the system's order.
std::pair<std::vector<LinkFacts>, Error> ListLinks();

}  // namespace tavrelin::utils
