// Unquote and FoldName (see text.h).
#include "platform/json/text.h"

namespace tavrelin::json {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t r) {
  if (r < 0x80) {
    out.push_back(static_cast<char>(r));
  } else if (r < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (r >> 6)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (r >> 12)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (r >> 18)));
    out.push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  }
}

// DecodeUtf8 reads the character at s[i]: its length, or 0 (and U+FFFD) when
// the byte does not start a valid, shortest-form sequence.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t* rune) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  *rune = kReplacement;
  size_t n;
  char32_t r;
  if (c < 0x80) {
    *rune = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    r = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    r = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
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
  static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (r < kMin[n] || r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) return 0;
  *rune = r;
  return n;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ReadU4 reads "\uXXXX" at s[i], or returns -1 if it is not there.
long ReadU4(std::string_view s, size_t i) {
  if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return -1;
  long v = 0;
  for (size_t k = 2; k < 6; ++k) {
    int h = HexValue(s[i + k]);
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
              AppendUtf8(out, kReplacement);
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
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    char32_t r;
    size_t n = DecodeUtf8(s, i, &r);
    if (n == 0) {
      AppendUtf8(out, kReplacement);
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
    char32_t r;
    size_t n = DecodeUtf8(name, i, &r);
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
