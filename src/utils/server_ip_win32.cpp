// ListInterfaces on Windows, from GetAdaptersAddresses: adapters in the
// system's list order; for each, its unicast addresses in order, each with
// the mask of its on-link prefix, then its anycast addresses, which come
// without a mask and so count as another kind.
#include <winsock2.h>
#include <ws2tcpip.h>
// iphlpapi.h needs the socket headers first.
#include <iphlpapi.h>

#include <cstring>
#include <vector>

#include "utils/server_ip.h"

namespace tavrelin::utils {
namespace {

// SystemMessage is the system's text for error code `code`.
std::string SystemMessage(ULONG code) {
  char* text = nullptr;
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string s;
  if (n > 0 && text != nullptr) s.assign(text, n);
  if (text != nullptr) LocalFree(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  if (s.empty()) s = "error " + std::to_string(code);
  return s;
}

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
  const ULONG flags = GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  std::vector<unsigned char> buf;
  ULONG size = 16 * 1024;
  ULONG rc = ERROR_BUFFER_OVERFLOW;
  // The list can grow between the two calls, so try a few times.
  for (int attempt = 0; attempt < 4 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buf.assign(size, 0);
    rc = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                              reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()), &size);
  }
  std::vector<NetInterface> interfaces;
  if (rc == ERROR_NO_DATA) return {std::move(interfaces), Error()};
  if (rc != NO_ERROR) return {{}, Error("GetAdaptersAddresses: " + SystemMessage(rc))};
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()); a != nullptr; a = a->Next) {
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
