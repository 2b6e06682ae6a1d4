// Lexical path helpers for URL paths (and the cleaning that file paths share).
#pragma once

#include <string>
#include <string_view>

namespace tavrelin::http {

// CleanPath returns the shortest path equal to `p` by lexical processing:
// repeated slashes reduced to one, "." elements removed, ".." elements
// resolved against the element before them (and dropped at the root), no
// trailing slash except for the root. The empty path gives ".".
std::string CleanPath(std::string_view p);

// CleanPathWith cleans `rest` as CleanPath does, for other path syntaxes:
// separators are the bytes for which `is_sep` is true, `sep` is written
// between elements, and `prefix` (such as a volume name) is put in front
// unchanged. When nothing is left after the prefix, "." follows it.
std::string CleanPathWith(std::string_view prefix, std::string_view rest, bool (*is_sep)(char),
                          char sep);

// PercentDecode resolves %XX escapes; it fails (returns false) on a "%" that
// is not followed by two hexadecimal digits.
bool PercentDecode(std::string_view in, std::string* out);

}  // namespace tavrelin::http
