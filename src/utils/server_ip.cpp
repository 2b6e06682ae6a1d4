// GetServerIp and the choice of the private address.
#include "utils/server_ip.h"

#include <optional>

namespace tavrelin::utils {
namespace {

// AsIpv4 returns the IPv4 address that `ip` holds in its 4-byte or its
// IPv4-in-IPv6 form.
std::optional<Ipv4> AsIpv4(const std::vector<uint8_t>& ip) {
  size_t offset = 0;
  if (ip.size() == 16) {
    for (size_t i = 0; i < 10; ++i) {
      if (ip[i] != 0) return std::nullopt;
    }
    if (ip[10] != 0xff || ip[11] != 0xff) return std::nullopt;
    offset = 12;
  } else if (ip.size() != 4) {
    return std::nullopt;
  }
  Ipv4 v4;
  for (size_t i = 0; i < 4; ++i) v4.bytes[i] = ip[offset + i];
  return v4;
}

bool IsPrivate(const Ipv4& ip) {
  const auto& b = ip.bytes;
  return b[0] == 10 || (b[0] == 172 && (b[1] & 0xf0) == 16) || (b[0] == 192 && b[1] == 168);
}

}  // namespace

std::string Ipv4::ToString() const {
  return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
         std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
}

std::vector<Ipv4> PrivateIpv4s(const NetInterface& iface) {
  std::vector<Ipv4> found;
  for (const InterfaceAddress& addr : iface.addresses) {
    if (addr.kind != InterfaceAddress::Kind::kIpNet) continue;
    std::optional<Ipv4> v4 = AsIpv4(addr.ip);
    if (v4 && IsPrivate(*v4)) found.push_back(*v4);
  }
  return found;
}

std::pair<Ipv4, Error> ChooseServerIp(const std::vector<NetInterface>& interfaces) {
  for (const NetInterface& iface : interfaces) {
    std::vector<Ipv4> found = PrivateIpv4s(iface);
    if (!found.empty()) return {found.front(), Error()};
  }
  return {Ipv4{}, Error("no private IP address found")};
}

std::pair<Ipv4, Error> GetServerIp() {
  auto [interfaces, err] = ListInterfaces();
  if (err) return {Ipv4{}, err};
  return ChooseServerIp(interfaces);
}

}  // namespace tavrelin::utils
