// Conversions between the program's UTF-8 text and the UTF-16 text of the
// Windows system interfaces (implemented for Windows only).
#pragma once

#include <string>
#include <string_view>

namespace tavrelin::strings {

// Utf16FromUtf8 converts `s`; invalid sequences become U+FFFD.
std::wstring Utf16FromUtf8(std::string_view s);

// Utf8FromUtf16 converts `w`; unpaired surrogates become U+FFFD.
std::string Utf8FromUtf16(std::wstring_view w);

}  // namespace tavrelin::strings
