// ListLinks on Windows, from GetAdaptersAddresses with the gateways: an
// adapter is up and has its carrier when its OperStatus is up (Windows
// reports a missing cable or Wi-Fi association as down or not present); it
// is loopback by its IfType; it carries the default route when it has an
// IPv4 gateway, the lowest IPv4 metric winning among several; it is
// physical when it is Ethernet or Wi-Fi by IfType and neither its
// description nor its name marks a virtual adapter.
#include <algorithm>

#include "utils/adapters_win32.h"
#include "utils/reachable.h"

namespace tavrelin::utils {
namespace {

bool HasIpv4Gateway(const IP_ADAPTER_ADDRESSES& a) {
  for (auto* g = a.FirstGatewayAddress; g != nullptr; g = g->Next) {
    if (g->Address.lpSockaddr != nullptr && g->Address.lpSockaddr->sa_family == AF_INET) {
      return true;
    }
  }
  return false;
}

NetInterface Ipv4Addresses(const IP_ADAPTER_ADDRESSES& a) {
  NetInterface iface;
  for (auto* u = a.FirstUnicastAddress; u != nullptr; u = u->Next) {
    const SOCKADDR* sa = u->Address.lpSockaddr;
    if (sa == nullptr || sa->sa_family != AF_INET) continue;
    const auto* b =
        reinterpret_cast<const uint8_t*>(&reinterpret_cast<const sockaddr_in*>(sa)->sin_addr);
    iface.addresses.push_back(
        InterfaceAddress{InterfaceAddress::Kind::kIpNet, {b, b + 4}, {255, 255, 255, 255}});
  }
  return iface;
}

}  // namespace

std::pair<std::vector<LinkFacts>, Error> ListLinks() {
  AdapterList list;
  if (Error err = GetAdapters(
          GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_INCLUDE_GATEWAYS, &list)) {
    return {{}, err};
  }
  std::vector<LinkFacts> links;
  std::vector<ULONG> gateway_metrics;
  for (auto* a = list.First(); a != nullptr; a = a->Next) {
    LinkFacts link;
    link.name = Narrow(a->FriendlyName);
    if (link.name.empty() && a->AdapterName != nullptr) link.name = a->AdapterName;
    link.up = link.carrier = a->OperStatus == IfOperStatusUp;
    link.loopback = a->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
    link.physical = (a->IfType == IF_TYPE_ETHERNET_CSMACD || a->IfType == IF_TYPE_IEEE80211) &&
                    !IsVirtualAdapterDescription(Narrow(a->Description)) &&
                    !IsVirtualAdapterDescription(link.name);
    link.addresses = PrivateIpv4s(Ipv4Addresses(*a));
    link.default_route = HasIpv4Gateway(*a);
    gateway_metrics.push_back(link.default_route ? a->Ipv4Metric : ~ULONG{0});
    links.push_back(std::move(link));
  }
  if (!gateway_metrics.empty()) {
    ULONG best = *std::min_element(gateway_metrics.begin(), gateway_metrics.end());
    for (size_t i = 0; i < links.size(); ++i) {
      links[i].default_route = links[i].default_route && gateway_metrics[i] == best;
    }
  }
  return {std::move(links), Error()};
}

}  // namespace tavrelin::utils
