// ASCII character classes and letter case, for the protocols and formats the
// program reads (HTTP, MIME, JSON, templates). Bytes outside ASCII are never
// letters or white space here and pass through unchanged.
#pragma once

#include <string>
#include <string_view>

namespace tavrelin::strings {

// IsSpace tells whether `c` is white space as HTTP fields, JSON and
// templates count it: space, tab, CR or LF (not VT or FF). It takes an int
// so that decoded code points can be asked too.
constexpr bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// IsDigit tells whether `c` is 0 to 9.
constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// IsAlpha tells whether `c` is an ASCII letter.
constexpr bool IsAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// IsTokenChar tells whether `c` may stand in an HTTP token (a field name, a
// method): a letter, a digit or one of !#$%&'*+-.^_`|~.
constexpr bool IsTokenChar(int c) {
  if (IsAlpha(c) || IsDigit(c)) return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
      return true;
    default:
      return false;
  }
}

// LowerChar and UpperChar change the case of an ASCII letter.
constexpr char LowerChar(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char UpperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Lower and Upper change the case of every ASCII letter of `s`.
std::string Lower(std::string_view s);
std::string Upper(std::string_view s);

// EqualFold tells whether `a` and `b` are equal when ASCII letters are
// compared without regard to case (every other byte exactly).
bool EqualFold(std::string_view a, std::string_view b);

// StartsWithFold tells whether `s` begins with `prefix`, compared as
// EqualFold compares.
bool StartsWithFold(std::string_view s, std::string_view prefix);

// TrimLeft, TrimRight and Trim drop IsSpace bytes from the front, the back
// or both ends of `s`.
std::string_view TrimLeft(std::string_view s);
std::string_view TrimRight(std::string_view s);
std::string_view Trim(std::string_view s);

}  // namespace tavrelin::strings
