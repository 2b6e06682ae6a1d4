// DetectContentType: content sniffing by the WHATWG MIME Sniffing Standard,
// shared by the response writer and the file responder.
#pragma once

#include <string>
#include <string_view>

namespace tavrelin::http {

// DetectContentType looks at no more than the first 512 bytes of `data` and
// returns a media type such as "text/html; charset=utf-8", "image/png" or,
// when nothing fits, "application/octet-stream".
std::string DetectContentType(std::string_view data);

}  // namespace tavrelin::http
