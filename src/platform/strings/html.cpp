// HtmlEscape (see html.h).
#include "platform/strings/html.h"

namespace tavrelin::strings {

std::string HtmlEscape(std::string_view s, HtmlNul nul) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&#34;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\0':
        if (nul == HtmlNul::kReplace) {
          out += "\xEF\xBF\xBD";
        } else {
          out.push_back(c);
        }
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace tavrelin::strings
