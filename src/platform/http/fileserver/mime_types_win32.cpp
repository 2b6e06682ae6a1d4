// CompleteFromSystem for Windows: every HKEY_CLASSES_ROOT subkey named like
// an extension (".xyz") that holds a "Content Type" text value.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/http/fileserver/mime_types.h"
#include "platform/strings/utf16.h"

namespace tavrelin::http {
namespace {

// ContentType reads the "Content Type" text value of HKCR\`name`.
bool ContentType(const wchar_t* name, std::string* out) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, bytes = 0;
  bool ok = false;
  if (RegQueryValueExW(key, L"Content Type", nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::vector<wchar_t> buf(bytes / sizeof(wchar_t) + 1, L'\0');
    DWORD size = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, L"Content Type", nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                         &size) == ERROR_SUCCESS) {
      size_t len = size / sizeof(wchar_t);
      while (len > 0 && buf[len - 1] == L'\0') --len;
      *out = strings::Utf8FromUtf16(std::wstring_view(buf.data(), len));
      ok = true;
    }
  }
  RegCloseKey(key);
  return ok;
}

}  // namespace

void CompleteFromSystem(TypeTable* table) {
  wchar_t name[256];  // registry key names are at most 255 characters
  for (DWORD i = 0;; ++i) {
    DWORD len = sizeof name / sizeof name[0];
    LONG rc = RegEnumKeyExW(HKEY_CLASSES_ROOT, i, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) break;
    if (len < 2 || name[0] != L'.') continue;
    std::string type;
    if (ContentType(name, &type))
      table->Register(strings::Utf8FromUtf16(std::wstring_view(name, len)), type);
  }
}

}  // namespace tavrelin::http
