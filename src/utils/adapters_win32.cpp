// GetAdapters: GetAdaptersAddresses into a buffer that grows until the list fits.
#include "utils/adapters_win32.h"

#include "platform/strings/utf16.h"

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

}  // namespace

Error GetAdapters(ULONG flags, AdapterList* list) {
  ULONG size = 16 * 1024;
  ULONG rc = ERROR_BUFFER_OVERFLOW;
  // The list can grow between two calls, so try a few times.
  for (int attempt = 0; attempt < 4 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
    list->buf.assign(size, 0);
    rc = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                              reinterpret_cast<IP_ADAPTER_ADDRESSES*>(list->buf.data()), &size);
  }
  if (rc == ERROR_NO_DATA) {
    list->buf.clear();
    return Error();
  }
  if (rc != NO_ERROR) {
    list->buf.clear();
    return Error("GetAdaptersAddresses: " + SystemMessage(rc));
  }
  return Error();
}

std::string Narrow(const wchar_t* text) {
  return text != nullptr ? strings::Utf8FromUtf16(text) : std::string();
}

}  // namespace tavrelin::utils
