// AbsolutePath on Windows (see absolute.h): GetFullPathNameW, which knows
// drives, shares and each drive's own working directory.
#include <windows.h>

#include "platform/fs/absolute.h"
#include "platform/strings/utf16.h"

namespace tavrelin::fs {

std::string AbsolutePath(std::string_view path) {
  std::wstring wide = strings::Utf16FromUtf8(path);
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::string(path);
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return std::string(path);
  full.resize(n);
  return strings::Utf8FromUtf16(full);
}

}  // namespace tavrelin::fs
