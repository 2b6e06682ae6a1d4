// ListLinks on Linux: the interfaces and their addresses from getifaddrs
// (ListInterfaces); each one's state from /sys/class/net/NAME (operstate,
// carrier, flags), physical when NAME/device exists; the default route from
// /proc/net/route. Where sysfs shows another network namespace's devices
// (its ifindex differs), the state comes from SIOCGIFFLAGS instead.
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/strings/ascii.h"
#include "platform/strings/hex.h"
#include "utils/link_files_linux.h"
#include "utils/reachable.h"
#include "utils/read_text_linux.h"

namespace tavrelin::utils {
namespace {

unsigned long ParseHex(std::string_view text) {
  text = strings::Trim(text);
  if (text.substr(0, 2) == "0x") text.remove_prefix(2);
  unsigned long value = 0;
  for (char c : text) {
    int digit = strings::HexDigitValue(c);
    if (digit < 0) break;
    value = value * 16 + static_cast<unsigned long>(digit);
  }
  return value;
}

// StateFromIoctl is the state by SIOCGIFFLAGS: IFF_RUNNING stands for the
// carrier. No packet is sent through the socket.
LinkState StateFromIoctl(const std::string& name) {
  LinkState state;
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return state;
  ifreq req{};
  std::strncpy(req.ifr_name, name.c_str(), IFNAMSIZ - 1);
  if (ioctl(fd, SIOCGIFFLAGS, &req) == 0) {
    state.up = (req.ifr_flags & IFF_UP) != 0;
    state.carrier = (req.ifr_flags & IFF_RUNNING) != 0;
    state.loopback = (req.ifr_flags & IFF_LOOPBACK) != 0;
  }
  close(fd);
  return state;
}

}  // namespace

std::vector<std::string> DefaultRouteInterfaces(std::string_view proc_net_route) {
  constexpr unsigned long kRouteUp = 0x1;  // RTF_UP
  std::vector<std::pair<std::string, unsigned long>> defaults;
  std::istringstream lines{std::string(proc_net_route)};
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags, refcnt, use, metric, mask;
    if (!(fields >> iface >> destination >> gateway >> flags >> refcnt >> use >> metric >> mask)) {
      continue;
    }
    if (destination != "00000000" || mask != "00000000" || (ParseHex(flags) & kRouteUp) == 0) {
      continue;
    }
    unsigned long m = 0;
    for (char c : metric)
      m = strings::IsDigit(c) ? m * 10 + static_cast<unsigned long>(c - '0') : m;
    defaults.emplace_back(iface, m);
  }
  std::vector<std::string> names;
  if (defaults.empty()) return names;
  unsigned long best = defaults.front().second;
  for (const auto& d : defaults) best = std::min(best, d.second);
  for (const auto& d : defaults) {
    if (d.second == best && std::find(names.begin(), names.end(), d.first) == names.end()) {
      names.push_back(d.first);
    }
  }
  return names;
}

LinkState ParseLinkState(std::string_view operstate, std::string_view carrier,
                         std::string_view flags) {
  constexpr unsigned long kUp = 0x1, kLoopback = 0x8;  // IFF_UP, IFF_LOOPBACK
  unsigned long bits = ParseHex(flags);
  std::string_view oper = strings::Trim(operstate);
  LinkState state;
  state.up = (bits & kUp) != 0 && (oper == "up" || oper == "unknown");
  state.carrier = strings::Trim(carrier) == "1";
  state.loopback = (bits & kLoopback) != 0;
  return state;
}

std::pair<std::vector<LinkFacts>, Error> ListLinks() {
  auto [interfaces, err] = ListInterfaces();
  if (err) return {{}, err};
  std::vector<std::string> defaults = DefaultRouteInterfaces(ReadText("/proc/net/route"));
  std::vector<LinkFacts> links;
  for (const NetInterface& iface : interfaces) {
    LinkFacts link;
    link.name = iface.name;
    link.addresses = PrivateIpv4s(iface);
    std::string dir = "/sys/class/net/" + iface.name + "/";
    std::string ifindex(strings::Trim(ReadText(dir + "ifindex")));
    unsigned index = if_nametoindex(iface.name.c_str());
    LinkState state;
    if (index != 0 && ifindex == std::to_string(index)) {
      state = ParseLinkState(ReadText(dir + "operstate"), ReadText(dir + "carrier"),
                             ReadText(dir + "flags"));
      struct stat st {};
      link.physical = stat((dir + "device").c_str(), &st) == 0;
    } else {
      state = StateFromIoctl(iface.name);
    }
    link.up = state.up;
    link.carrier = state.carrier;
    link.loopback = state.loopback;
    link.default_route = std::find(defaults.begin(), defaults.end(), iface.name) != defaults.end();
    links.push_back(std::move(link));
  }
  return {std::move(links), Error()};
}

}  // namespace tavrelin::utils
