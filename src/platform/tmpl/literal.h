// Literal decoding for the template parser: string and character literals
// with their escapes, and the syntax of integer and floating-point numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrelin::tmpl {

// UnquoteChar decodes one character or escape at s[*i] inside a literal
// quoted by `quote`, appending it to `out` and its value to `*rune`, and
// moves `*i` past it; false on a malformed escape or a bare `quote`.
bool UnquoteChar(std::string_view s, size_t* i, char quote, std::string* out, int64_t* rune);

// Unquote resolves a quoted ("...") or raw (`...`) string literal; false
// when its escapes are malformed.
bool Unquote(std::string_view quoted, std::string* out);

// ParseUnsigned reads an integer literal without sign in base 0 notation
// (0x, 0o, 0b, leading 0 for octal, underscores between digits); false on
// bad syntax or overflow.
bool ParseUnsigned(std::string_view s, uint64_t* out);

// ParseFloatText reads a floating-point literal, decimal or hexadecimal
// (with a "p" exponent), with an optional sign and underscores between
// digits; false on bad syntax or a value too large for a double.
bool ParseFloatText(std::string_view text, double* out);

}  // namespace tavrelin::tmpl
