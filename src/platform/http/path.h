// Lexical path helpers for URL paths.
#pragma once

#include <string>
#include <string_view>

namespace tavrelin::http {

// CleanPath returns the shortest path equal to `p` by lexical processing:
// repeated slashes reduced to one, "." elements removed, ".." elements
// resolved against the element before them (and dropped at the root), no
// trailing slash except for the root. The empty path gives ".".
std::string CleanPath(std::string_view p);

// PercentDecode resolves %XX escapes; it fails (returns false) on a "%" that
// is not followed by two hexadecimal digits.
bool PercentDecode(std::string_view in, std::string* out);

}  // namespace tavrelin::http
