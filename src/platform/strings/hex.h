// HexDigitValue and IsHexDigit, for the code that reads hexadecimal digits
// (%XX in URLs, \uXXXX in JSON, \x, \u and \U in template literals, IPv6
// address groups).
#pragma once

namespace tavrelin::strings {

// HexDigitValue returns the value of the hexadecimal digit `c` (either
// letter case), or -1 when `c` is not one.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// IsHexDigit tells whether `c` is a hexadecimal digit (either letter case).
// It takes an int, as the classes of ascii.h do.
constexpr bool IsHexDigit(int c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace tavrelin::strings
