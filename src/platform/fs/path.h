// Lexical file-path helpers: the system's separator and volume names,
// cleaning, joining and base names. Nothing here touches the file system.
#pragma once

#include <string>
#include <string_view>

namespace tavrelin::fs {

// kSeparator is the separator that joined paths are written with ("/" on
// Linux, "\" on Windows).
extern const char kSeparator;

// IsSeparator tells whether `c` separates path elements: "/" and "\" both do,
// on every system, because paths here may come from URLs.
inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// VolumeName is the leading drive or share name of `path` ("C:",
// "\\host\share"); always empty on systems without volumes.
std::string_view VolumeName(std::string_view path);

// CleanPathWith returns the shortest path equal to `rest` by lexical
// processing: repeated separators reduced to one, "." elements removed, ".."
// elements resolved against the element before them (and dropped at the
// root), no trailing separator except for the root. Separators are the bytes
// for which `is_sep` is true; `sep` is written between elements, and
// `prefix` (such as a volume name) is put in front unchanged. When nothing is
// left after the prefix, "." follows it.
std::string CleanPathWith(std::string_view prefix, std::string_view rest, bool (*is_sep)(char),
                          char sep);

// JoinPath joins and cleans `dir` and `rel` lexically, treating "/" and "\"
// as separators and writing kSeparator; an empty `dir` is ".". After a bare
// drive name ("C:") no separator is put, so "C:" and "x" give "C:x",
// relative to that drive's working directory.
std::string JoinPath(std::string_view dir, std::string_view rel);

// BaseName is the last element of `path`: the text after its last "/" or
// "\" (all of `path` when it has none).
std::string_view BaseName(std::string_view path);

}  // namespace tavrelin::fs
