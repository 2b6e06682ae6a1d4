// Text helpers for decoding: the content of a string literal and the folded
// form of a member name used for matching without regard to letter case.
#pragma once

#include <string>
#include <string_view>

namespace tavrelin::json {

// Unquote returns the text of the well-formed string literal `literal`
// (quotes included) with its escapes resolved. \u escapes become UTF-8; a
// surrogate pair becomes one character, and a surrogate that is not part of
// a pair becomes U+FFFD, as does each byte that is not part of valid UTF-8.
std::string Unquote(std::string_view literal);

// FoldName returns `name` with letter case folded so that two names that
// differ only in letter case fold to the same text: ASCII letters become
// capitals, and the few other characters whose capital is an ASCII letter
// (U+017F long s, U+0130 and U+0131 dotted and dotless i, U+212A Kelvin
// sign) become that letter. Other characters stay as they are (invalid
// UTF-8 becomes U+FFFD), which is exact for matching against ASCII names.
std::string FoldName(std::string_view name);

}  // namespace tavrelin::json
