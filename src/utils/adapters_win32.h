// The adapter list of GetAdaptersAddresses, fetched whole, for the
// interfaces, the reachable addresses and the DNS suffixes
// (server_ip_win32.cpp, reachable_win32.cpp, search_domains_win32.cpp).
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
// iphlpapi.h needs the socket headers first.
#include <iphlpapi.h>

#include <string>
#include <vector>

#include "platform/error.h"

namespace tavrelin::utils {

// AdapterList holds the adapters; First is null when there are none.
struct AdapterList {
  std::vector<unsigned char> buf;
  const IP_ADAPTER_ADDRESSES* First() const {
    return buf.empty() ? nullptr : reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buf.data());
  }
};

// GetAdapters calls GetAdaptersAddresses with `flags` for every family; a
// failure says so in the system's words.
Error GetAdapters(ULONG flags, AdapterList* list);

// Narrow is a UTF-16 text of the system's in UTF-8 ("" for null).
std::string Narrow(const wchar_t* text);

}  // namespace tavrelin::utils
