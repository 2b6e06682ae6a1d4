// Quote and QuoteChar (see quote.h).
#include "platform/strings/quote.h"

namespace tavrelin::strings {
namespace {

const char kHex[] = "0123456789abcdef";

void AppendHexByte(std::string& out, const char* prefix, unsigned char b) {
  out.append(prefix);
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 0xF]);
}

// Utf8Length returns the length of the valid UTF-8 sequence at s[i], or 0.
size_t Utf8Length(std::string_view s, size_t i, unsigned* rune) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n;
  unsigned r;
  if (c < 0x80) {
    *rune = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    n = 2;
    r = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    r = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    r = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    r = (r << 6) | (cc & 0x3F);
  }
  static const unsigned kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (r < kMin[n] || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return 0;
  *rune = r;
  return n;
}

void AppendEscaped(std::string& out, std::string_view s, char quote) {
  for (size_t i = 0; i < s.size();) {
    unsigned rune = 0;
    size_t n = Utf8Length(s, i, &rune);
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
    utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
    utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    AppendEscaped(out, utf8, '\'');
  }
  out.push_back('\'');
  return out;
}

}  // namespace tavrelin::strings
