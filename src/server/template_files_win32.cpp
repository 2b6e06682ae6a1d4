// IsSymbolicLink for Windows (see template_files_os.h): a reparse point
// whose tag marks it as a name for another file (symbolic links and
// junctions). Other reparse points, such as cloud-file placeholders, are
// the directories they appear to be.
#include <windows.h>

#include "server/template_files_os.h"

namespace tavrelin::server {
namespace {

std::wstring Wide(const std::string& s) {
  if (s.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

}  // namespace

bool IsSymbolicLink(const std::string& path) {
  std::wstring w = Wide(path);
  DWORD attrs = GetFileAttributesW(w.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(w.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  // Wine reports the attribute of a link but no tag; that is a link too.
  DWORD tag = data.dwReserved0;
  return tag == 0 || IsReparseTagNameSurrogate(tag);
}

}  // namespace tavrelin::server
