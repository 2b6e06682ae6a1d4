// SearchDomains on Windows: the DNS suffix of every adapter, as DHCP or its
// settings gave it (GetAdaptersAddresses' DnsSuffix), and the suffix search
// list set for the PC, by hand or by group policy (the SearchList values of
// the TCP/IP parameters and of the DNS client's policy).
#include <windows.h>

#include "platform/strings/utf16.h"
#include "utils/adapters_win32.h"
#include "utils/search_domains.h"

namespace tavrelin::utils {
namespace {

// RegistryText is the REG_SZ value `value` of HKLM\`key`, or "".
std::string RegistryText(const wchar_t* key, const wchar_t* value) {
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, value, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
          ERROR_SUCCESS ||
      bytes < sizeof(wchar_t)) {
    return "";
  }
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, value, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) !=
      ERROR_SUCCESS) {
    return "";
  }
  text.resize(wcsnlen(text.c_str(), text.size()));
  return strings::Utf8FromUtf16(text);
}

}  // namespace

std::vector<std::string> SearchDomains() {
  std::string list;
  AdapterList adapters;
  if (!GetAdapters(GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                       GAA_FLAG_SKIP_DNS_SERVER,
                   &adapters)) {
    for (auto* a = adapters.First(); a != nullptr; a = a->Next) list += Narrow(a->DnsSuffix) + ",";
  }
  list += RegistryText(L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", L"SearchList");
  list += ",";
  list += RegistryText(L"SOFTWARE\\Policies\\Microsoft\\Windows NT\\DNSClient", L"SearchList");
  return SplitSuffixList(list);
}

}  // namespace tavrelin::utils
