// RankReachable, Explain and the words that mark a virtual Windows adapter.
#include "utils/reachable.h"

#include <algorithm>

#include "platform/strings/ascii.h"

namespace tavrelin::utils {
namespace {

bool Qualifies(const LinkFacts& link) { return link.up && link.carrier && !link.loopback; }

}  // namespace

std::vector<Reachable> RankReachable(const std::vector<LinkFacts>& links) {
  std::vector<Reachable> ranked;
  // Group 0: the default route's interfaces; 1: other physical ones; 2: the rest.
  for (int group = 0; group < 3; ++group) {
    for (const LinkFacts& link : links) {
      if (!Qualifies(link)) continue;
      int own = link.default_route ? 0 : link.physical ? 1 : 2;
      if (own != group) continue;
      for (const Ipv4& ip : link.addresses) ranked.push_back(Reachable{ip, link.name});
    }
  }
  return ranked;
}

Explanation Explain(const std::vector<LinkFacts>& links, const Ipv4& ip) {
  for (const LinkFacts& link : links) {
    if (std::find(link.addresses.begin(), link.addresses.end(), ip) == link.addresses.end()) {
      continue;
    }
    if (link.loopback) return {link.name, "is this PC's own loopback", true};
    if (!link.up || !link.carrier) return {link.name, "is not connected", true};
    if (!link.physical) return {link.name, "is a virtual network", false};
    return {link.name, "is not the network of the default route", false};
  }
  return {};
}

bool IsVirtualAdapterDescription(std::string_view description) {
  std::string text = strings::Lower(description);
  // Hyper-V's and WSL's "vEthernet" adapters, VirtualBox's host-only and
  // VMware's VMnet adapters, OpenVPN's and others' TAP and TUN drivers, VPN
  // clients, Wi-Fi Direct's and the kernel debugger's virtual adapters.
  for (std::string_view word :
       {"hyper-v", "vethernet", "virtual", "virtualbox", "vmware", "vmnet", "tap-", "tap adapter",
        "vpn", "wireguard", "tunnel", "loopback", "pseudo", "wsl", "docker", "npcap"}) {
    if (text.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace tavrelin::utils
