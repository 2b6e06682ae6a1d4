// IsSymbolicLink for Windows (see template_files_os.h): a reparse point
// whose tag marks it as a name for another file (symbolic links and
// junctions). Other reparse points, such as cloud-file placeholders, are
// the directories they appear to be.
#include <windows.h>

#include "platform/strings/utf16.h"
#include "server/template_files_os.h"

namespace tavrelin::server {

bool IsSymbolicLink(const std::string& path) {
  std::wstring w = strings::Utf16FromUtf8(path);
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
