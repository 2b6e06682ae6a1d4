// The absolute form of a path, against the process's working directory: for
// messages that must say exactly which folder was meant.
#pragma once

#include <string>
#include <string_view>

namespace tavrelin::fs {

// AbsolutePath is `path` made absolute and cleaned lexically (".." resolved
// without following links); `path` itself when the working directory cannot
// be found.
std::string AbsolutePath(std::string_view path);

}  // namespace tavrelin::fs
