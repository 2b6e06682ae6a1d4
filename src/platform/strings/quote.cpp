// Quote and QuoteChar (see quote.h).
#include "platform/strings/quote.h"

#include "platform/strings/utf8.h"

namespace tavrelin::strings {
namespace {

const char kHex[] = "0123456789abcdef";

void AppendHexByte(std::string& out, const char* prefix, unsigned char b) {
  out.append(prefix);
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 0xF]);
}

void AppendEscaped(std::string& out, std::string_view s, char quote) {
  for (size_t i = 0; i < s.size();) {
    auto [rune, n] = DecodeUtf8(s, i);
    if (n == 0) {
      AppendHexByte(out, "\\x", static_cast<unsigned char>(s[i]));
      ++i;
      continue;
    }
    if (n > 1) {
      if (rune < 0xA0 || rune == 0xAD) {
        AppendHexByte(out, "\\u00", static_cast<unsigned char>(rune));
      } else {
        out.append(s.substr(i, n));
      }
      i += n;
      continue;
    }
    char c = s[i++];
    switch (c) {
      case '\a':
        out.append("\\a");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      case '\v':
        out.append("\\v");
        break;
      case '\\':
        out.append("\\\\");
        break;
      default:
        if (c == quote) {
          out.push_back('\\');
          out.push_back(c);
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          AppendHexByte(out, "\\x", static_cast<unsigned char>(c));
        } else {
          out.push_back(c);
        }
    }
  }
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out = "\"";
  AppendEscaped(out, s, '"');
  out.push_back('"');
  return out;
}

std::string QuoteChar(unsigned char c) {
  std::string out = "'";
  if (c < 0x80) {
    char ch = static_cast<char>(c);
    AppendEscaped(out, std::string_view(&ch, 1), '\'');
  } else {
    // A byte above 0x7F stands for the character U+0080..U+00FF.
    std::string utf8;
    AppendUtf8(utf8, c);
    AppendEscaped(out, utf8, '\'');
  }
  out.push_back('\'');
  return out;
}

}  // namespace tavrelin::strings
