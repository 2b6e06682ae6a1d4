// The one question of the template walk that the standard library does not
// answer alike on every system: whether an entry is a symbolic link (the
// library's Windows build follows links when it examines an entry). One
// implementation per system: template_files_linux.cpp,
// template_files_win32.cpp.
#pragma once

#include <string>

namespace tavrelin::server {

// IsSymbolicLink tells whether `path` (UTF-8) is itself a symbolic link, or
// on Windows a junction; false when it cannot be examined.
bool IsSymbolicLink(const std::string& path);

}  // namespace tavrelin::server
