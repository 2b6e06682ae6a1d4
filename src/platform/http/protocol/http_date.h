// HTTP dates: formatting in the IMF-fixdate form and parsing of the three
// forms a client may send (IMF-fixdate, the obsolete RFC 850 form and the
// asctime form). Times are whole seconds since the Unix epoch, in UTC.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrelin::http {

// FormatHttpDate writes `unix_seconds` as "Mon, 02 Jan 2006 15:04:05 GMT".
std::string FormatHttpDate(int64_t unix_seconds);

// ParseHttpDate reads an HTTP date in any of the three forms into
// `unix_seconds`; it returns false (leaving the output alone) when `text` is
// not exactly one of them or names a day or time that does not exist.
bool ParseHttpDate(std::string_view text, int64_t* unix_seconds);

}  // namespace tavrelin::http
