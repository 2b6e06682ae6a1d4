// UTF-8 decoding and encoding, one character at a time, for the code that
// quotes, unquotes or measures text (messages, JSON strings, templates).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrelin::strings {

// kReplacementChar (U+FFFD) stands in for bytes that are not valid UTF-8 and
// for code points that cannot be encoded.
inline constexpr char32_t kReplacementChar = 0xFFFD;

// Utf8Rune is one decoded character: its code point and the number of bytes
// it takes, or {kReplacementChar, 0} when the bytes are not valid UTF-8.
struct Utf8Rune {
  char32_t rune;
  size_t len;
};

// DecodeUtf8 decodes the character that starts at s[i] (i < s.size()). Only
// the shortest form of a code point up to U+10FFFF that is not a surrogate
// is valid; a stray continuation byte, a sequence cut short or interrupted,
// an overlong form, an encoded surrogate (U+D800..U+DFFF) and anything above
// U+10FFFF all give length 0.
Utf8Rune DecodeUtf8(std::string_view s, size_t i);

// NextRune is one step of a scan through text that need not be valid
// UTF-8: the character at s[i] (i < s.size()) goes to `*rune` and its length
// is returned; a byte that starts no valid character is a step of one byte,
// read as U+FFFD.
size_t NextRune(std::string_view s, size_t i, char32_t* rune);

// AppendUtf8 appends the UTF-8 encoding of `r`; a surrogate or a value above
// U+10FFFF is written as U+FFFD.
void AppendUtf8(std::string& out, char32_t r);

}  // namespace tavrelin::strings
