// The Linux files that tell of an interface and of the routes, read as
// text: /proc/net/route and /sys/class/net/NAME/{operstate,carrier,flags}
// (reachable_linux.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrelin::utils {

// DefaultRouteInterfaces returns the interfaces of the IPv4 default routes
// that are up in a /proc/net/route text, those of the lowest metric only
// (the kernel's choice), in the file's order.
std::vector<std::string> DefaultRouteInterfaces(std::string_view proc_net_route);

// LinkState is what sysfs tells of one interface's state.
struct LinkState {
  bool up = false;
  bool carrier = false;
  bool loopback = false;
};

// ParseLinkState reads the texts of operstate, carrier and flags (as the
// files hold them, with their line ends; "" for one that cannot be read):
// up when the flags hold IFF_UP and operstate is "up", or "unknown" as
// loopback, tunnel and dummy devices say; the carrier when carrier is 1.
LinkState ParseLinkState(std::string_view operstate, std::string_view carrier,
                         std::string_view flags);

}  // namespace tavrelin::utils
