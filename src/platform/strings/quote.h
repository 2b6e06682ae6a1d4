// Quote: double-quoted text with escapes, the form in which the program shows
// user-supplied names in its messages (flag values, JSON member names).
#pragma once

#include <string>
#include <string_view>

namespace tavrelin::strings {

// Quote returns `s` between double quotes. A double quote or backslash gets a
// backslash before it; \a \b \f \n \r \t \v are written as such; other
// control bytes and bytes that are not valid UTF-8 as \xHH; C1 controls and
// U+00AD as \u00HH; every other character unchanged.
std::string Quote(std::string_view s);

// QuoteChar returns one byte `c` between single quotes, escaped like Quote
// except that a single quote gets a backslash and a double quote does not.
std::string QuoteChar(unsigned char c);

}  // namespace tavrelin::strings
