// ListInterfaces on Linux, from getifaddrs. Its entries come one per address:
// first a link-layer (AF_PACKET) entry for every interface in the kernel's
// interface order, then the IPv4 and IPv6 addresses. Entries are grouped by
// interface in the order interfaces first appear, and the addresses of one
// interface keep the kernel's order.
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "utils/server_ip.h"

namespace tavrelin::utils {
namespace {

// DeviceName drops the label suffix of an IPv4 alias ("eth0:1" is an address
// of "eth0"); device names themselves never hold ':'.
std::string DeviceName(const char* name) {
  std::string s = name != nullptr ? name : "";
  if (size_t colon = s.find(':'); colon != std::string::npos) s.resize(colon);
  return s;
}

std::vector<uint8_t> Bytes(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(b, b + n);
}

// Entry turns one getifaddrs entry into an address: an IP address with a
// mask, or another kind when the family is not IP or the mask is missing.
InterfaceAddress Entry(const ifaddrs& ifa) {
  InterfaceAddress addr;
  const sockaddr* a = ifa.ifa_addr;
  const sockaddr* m = ifa.ifa_netmask;
  if (a == nullptr || m == nullptr) return addr;
  if (a->sa_family == AF_INET) {
    addr.kind = InterfaceAddress::Kind::kIpNet;
    addr.ip = Bytes(&reinterpret_cast<const sockaddr_in*>(a)->sin_addr, 4);
    addr.mask = Bytes(&reinterpret_cast<const sockaddr_in*>(m)->sin_addr, 4);
  } else if (a->sa_family == AF_INET6) {
    addr.kind = InterfaceAddress::Kind::kIpNet;
    addr.ip = Bytes(&reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, 16);
    addr.mask = Bytes(&reinterpret_cast<const sockaddr_in6*>(m)->sin6_addr, 16);
  }
  return addr;
}

}  // namespace

std::pair<std::vector<NetInterface>, Error> ListInterfaces() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    int e = errno;
    return {{}, Error(std::string("getifaddrs: ") + std::strerror(e))};
  }
  std::vector<NetInterface> interfaces;
  for (const ifaddrs* ifa = list; ifa != nullptr; ifa = ifa->ifa_next) {
    std::string name = DeviceName(ifa->ifa_name);
    NetInterface* iface = nullptr;
    for (NetInterface& known : interfaces) {
      if (known.name == name) iface = &known;
    }
    if (iface == nullptr) iface = &interfaces.emplace_back(NetInterface{name, {}});
    iface->addresses.push_back(Entry(*ifa));
  }
  freeifaddrs(list);
  return {std::move(interfaces), Error()};
}

}  // namespace tavrelin::utils
