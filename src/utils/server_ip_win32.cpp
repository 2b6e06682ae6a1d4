// ListInterfaces on Windows, from GetAdaptersAddresses: adapters in the
// system's list order; for each, its unicast addresses in order, each with
// the mask of its on-link prefix, then its anycast addresses, which come
// without a mask and so count as another kind.
#include <cstring>
#include <vector>

#include "utils/adapters_win32.h"
#include "utils/server_ip.h"

namespace tavrelin::utils {
namespace {

// PrefixMask is the mask of a `bits`-long prefix over `size` bytes.
std::vector<uint8_t> PrefixMask(unsigned bits, size_t size) {
  std::vector<uint8_t> mask(size, 0);
  for (size_t i = 0; i < size && bits > 0; ++i) {
    unsigned take = bits < 8 ? bits : 8;
    mask[i] = static_cast<uint8_t>(0xff00u >> take);
    bits -= take;
  }
  return mask;
}

// IpNet is the address of `sa` with a `prefix`-bit mask, or another kind
// when `sa` is not IP.
InterfaceAddress IpNet(const SOCKADDR* sa, unsigned prefix) {
  InterfaceAddress addr;
  if (sa == nullptr) return addr;
  if (sa->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    const auto* b = reinterpret_cast<const uint8_t*>(&in->sin_addr);
    addr.ip.assign(b, b + 4);
  } else if (sa->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    const auto* b = reinterpret_cast<const uint8_t*>(&in6->sin6_addr);
    addr.ip.assign(b, b + 16);
  } else {
    return addr;
  }
  addr.kind = InterfaceAddress::Kind::kIpNet;
  addr.mask = PrefixMask(prefix, addr.ip.size());
  return addr;
}

}  // namespace

std::pair<std::vector<NetInterface>, Error> ListInterfaces() {
  AdapterList list;
  if (Error err = GetAdapters(GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER, &list)) {
    return {{}, err};
  }
  std::vector<NetInterface> interfaces;
  for (auto* a = list.First(); a != nullptr; a = a->Next) {
    NetInterface iface;
    if (a->AdapterName != nullptr) iface.name = a->AdapterName;
    for (auto* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
      iface.addresses.push_back(IpNet(u->Address.lpSockaddr, u->OnLinkPrefixLength));
    }
    for (auto* any = a->FirstAnycastAddress; any != nullptr; any = any->Next) {
      iface.addresses.push_back(InterfaceAddress{});
    }
    interfaces.push_back(std::move(iface));
  }
  return {std::move(interfaces), Error()};
}

}  // namespace tavrelin::utils
