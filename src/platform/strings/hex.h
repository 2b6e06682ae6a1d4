// HexDigitValue, for the code that resolves escapes written in hexadecimal
// (%XX in URLs, \uXXXX in JSON, \x, \u and \U in template literals).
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

}  // namespace tavrelin::strings
