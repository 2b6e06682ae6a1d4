// GetServerIp finds the host's private IPv4 address, the one shown in the
// start-up line. The choice is a pure function of the interface list
// (ChooseServerIp); ListInterfaces reads that list from the operating system
// (server_ip_linux.cpp, server_ip_win32.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace tavrelin::utils {

// Ipv4 is one IPv4 address, most significant byte first.
struct Ipv4 {
  std::array<uint8_t, 4> bytes{};

  // ToString is the dotted-decimal form, such as "192.168.1.20".
  std::string ToString() const;

  friend bool operator==(const Ipv4&, const Ipv4&) = default;
};

// InterfaceAddress is one address entry of an interface: an IP address with
// its network mask, or an address of another kind (a link-layer address, an
// IP address that came without a mask).
struct InterfaceAddress {
  enum class Kind { kIpNet, kOther };
  Kind kind = Kind::kOther;
  // ip and mask are set for kIpNet: 4 bytes for IPv4, 16 for IPv6.
  std::vector<uint8_t> ip;
  std::vector<uint8_t> mask;
};

// NetInterface is one network interface and its addresses, in the order the
// operating system lists them.
struct NetInterface {
  std::string name;
  std::vector<InterfaceAddress> addresses;
};

// PrivateIpv4s returns the addresses of `iface` that are IP addresses with a
// mask, IPv4 (4 bytes, or 16 bytes of the form ::ffff:a.b.c.d) and in
// 10.0.0.0/8, 172.16.0.0/12 or 192.168.0.0/16, in the listed order.
std::vector<Ipv4> PrivateIpv4s(const NetInterface& iface);

// ChooseServerIp returns the first address, interface by interface and
// address by address, that is an IP address with a mask, is IPv4 (4 bytes,
// or 16 bytes of the form ::ffff:a.b.c.d) and lies in 10.0.0.0/8,
// 172.16.0.0/12 or 192.168.0.0/16. Interface state and kind do not matter.
// With none, the error is "no private IP address found".
std::pair<Ipv4, Error> ChooseServerIp(const std::vector<NetInterface>& interfaces);

// ListInterfaces returns the host's interfaces and their addresses in the
// operating system's order, or the system's error when it cannot list them.
std::pair<std::vector<NetInterface>, Error> ListInterfaces();

// GetServerIp is ChooseServerIp over ListInterfaces; a listing failure is
// returned unchanged.
std::pair<Ipv4, Error> GetServerIp();

}  // namespace tavrelin::utils
