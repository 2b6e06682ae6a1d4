// Unquote and FoldName (see text.h).
#include "platform/json/text.h"

#include "platform/strings/hex.h"
#include "platform/strings/utf8.h"

namespace tavrelin::json {
namespace {

using strings::AppendUtf8;
using strings::kReplacementChar;

// ReadU4 reads "\uXXXX" at s[i], or returns -1 if it is not there.
long ReadU4(std::string_view s, size_t i) {
  if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return -1;
  long v = 0;
  for (size_t k = 2; k < 6; ++k) {
    int h = strings::HexDigitValue(s[i + k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

}  // namespace

std::string Unquote(std::string_view literal) {
  std::string out;
  if (literal.size() < 2) return out;
  std::string_view s = literal.substr(1, literal.size() - 2);
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\\' && i + 1 < s.size()) {
      char e = s[i + 1];
      i += 2;
      switch (e) {
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          long r = ReadU4(s, i - 2);
          if (r < 0) {
            out.push_back('u');  // not reached for a well-formed literal
            break;
          }
          i += 4;
          if (r >= 0xD800 && r <= 0xDFFF) {
            long low = ReadU4(s, i);
            if (r < 0xDC00 && low >= 0xDC00 && low <= 0xDFFF) {
              AppendUtf8(out, 0x10000 + ((r - 0xD800) << 10) + (low - 0xDC00));
              i += 6;
            } else {
              AppendUtf8(out, kReplacementChar);
            }
          } else {
            AppendUtf8(out, static_cast<char32_t>(r));
          }
          break;
        }
        default:  // '"', '\\', '/'
          out.push_back(e);
          break;
      }
      continue;
    }
    if (c < 0x80) {
      // A run of plain ASCII is copied at once.
      size_t end = i + 1;
      while (end < s.size() && static_cast<unsigned char>(s[end]) < 0x80 && s[end] != '\\') ++end;
      out.append(s, i, end - i);
      i = end;
      continue;
    }
    size_t n = strings::DecodeUtf8(s, i).len;
    if (n == 0) {
      AppendUtf8(out, kReplacementChar);
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string FoldName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    auto [r, n] = strings::DecodeUtf8(name, i);
    i += n == 0 ? 1 : n;
    if (r >= 'a' && r <= 'z') {
      r -= 'a' - 'A';
    } else if (r == 0x017F) {
      r = 'S';
    } else if (r == 0x0130 || r == 0x0131) {
      r = 'I';
    } else if (r == 0x212A) {
      r = 'K';
    }
    AppendUtf8(out, r);
  }
  return out;
}

}  // namespace tavrelin::json
