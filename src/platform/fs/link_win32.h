// IsLink: the one rule by which the Windows Env tells links from what they
// point to (Windows only).
#pragma once

#include <windows.h>

namespace tavrelin::fs {

// IsLink tells whether an entry with these attributes and this reparse tag
// (a listing's dwReserved0) is a link: a reparse point whose tag marks it as
// a name for another file, which covers symbolic links and junctions alike.
// Wine reports its links (the Unix symbolic links below a drive) with the
// attribute but no tag; those are links too. Other reparse points, such as
// cloud-file placeholders, are the files or directories they appear to be.
inline bool IsLink(DWORD attrs, DWORD tag) {
  if ((attrs & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  return tag == 0 || IsReparseTagNameSurrogate(tag);
}

}  // namespace tavrelin::fs
