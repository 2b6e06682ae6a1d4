// UTF-8 <-> UTF-16 conversions (see utf16.h), through the system's own.
#include <windows.h>

#include "platform/strings/utf16.h"

namespace tavrelin::strings {

std::wstring Utf16FromUtf8(std::string_view s) {
  if (s.empty()) return std::wstring();
  int len = static_cast<int>(s.size());
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), len, nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), len, out.data(), n);
  return out;
}

std::string Utf8FromUtf16(std::wstring_view w) {
  if (w.empty()) return std::string();
  int len = static_cast<int>(w.size());
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), len, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), len, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace tavrelin::strings
