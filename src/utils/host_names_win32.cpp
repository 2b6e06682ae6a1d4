// OwnHostNames on Windows: the computer's DNS host name and its fully
// qualified DNS name (host name and primary DNS suffix), from
// GetComputerNameExW.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/strings/ascii.h"
#include "platform/strings/utf16.h"
#include "utils/host_names.h"

namespace tavrelin::utils {
namespace {

// ComputerName returns the name of kind `format`, or "" when the system
// cannot tell it.
std::string ComputerName(COMPUTER_NAME_FORMAT format) {
  DWORD size = 0;
  GetComputerNameExW(format, nullptr, &size);
  if (size == 0) return "";
  std::wstring name(size, L'\0');
  if (!GetComputerNameExW(format, name.data(), &size)) return "";
  name.resize(size);
  return strings::Lower(strings::Utf8FromUtf16(name));
}

}  // namespace

std::vector<std::string> OwnHostNames() {
  std::vector<std::string> names;
  for (COMPUTER_NAME_FORMAT format : {ComputerNameDnsHostname, ComputerNameDnsFullyQualified}) {
    std::string name = ComputerName(format);
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(name);
    }
  }
  return names;
}

}  // namespace tavrelin::utils
