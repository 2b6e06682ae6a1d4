// Literal decoding (see literal.h): quoted strings and character constants
// with their escapes, integer and floating-point number syntax.
#include "platform/tmpl/literal.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/strings/hex.h"
#include "platform/strings/utf8.h"
#include "platform/tmpl/format.h"

namespace tavrelin::tmpl {

bool UnquoteChar(std::string_view s, size_t* i, char quote, std::string* out, int64_t* rune) {
  unsigned char c = static_cast<unsigned char>(s[*i]);
  if (c == static_cast<unsigned char>(quote)) return false;
  if (c >= 0x80) {
    char32_t r;
    size_t n = strings::NextRune(s, *i, &r);
    AppendRune(*out, r);
    *rune = r;
    *i += n;
    return true;
  }
  if (c != '\\') {
    out->push_back(static_cast<char>(c));
    *rune = c;
    ++*i;
    return true;
  }
  if (*i + 1 >= s.size()) return false;
  char e = s[*i + 1];
  *i += 2;
  switch (e) {
    case 'a':
      *rune = '\a';
      break;
    case 'b':
      *rune = '\b';
      break;
    case 'f':
      *rune = '\f';
      break;
    case 'n':
      *rune = '\n';
      break;
    case 'r':
      *rune = '\r';
      break;
    case 't':
      *rune = '\t';
      break;
    case 'v':
      *rune = '\v';
      break;
    case '\\':
      *rune = '\\';
      break;
    case '\'':
    case '"':
      if (e != quote) return false;
      *rune = e;
      break;
    case 'x':
    case 'u':
    case 'U': {
      size_t n = e == 'x' ? 2 : e == 'u' ? 4 : 8;
      if (*i + n > s.size()) return false;
      int64_t v = 0;
      for (size_t k = 0; k < n; ++k) {
        int d = strings::HexDigitValue(s[*i + k]);
        if (d < 0) return false;
        v = v * 16 + d;
      }
      *i += n;
      if (e == 'x') {
        out->push_back(static_cast<char>(v));
        *rune = v;
        return true;
      }
      if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
      AppendRune(*out, v);
      *rune = v;
      return true;
    }
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7': {
      int64_t v = e - '0';
      if (*i + 2 > s.size()) return false;
      for (size_t k = 0; k < 2; ++k) {
        char d = s[*i + k];
        if (d < '0' || d > '7') return false;
        v = v * 8 + (d - '0');
      }
      *i += 2;
      if (v > 255) return false;
      out->push_back(static_cast<char>(v));
      *rune = v;
      return true;
    }
    default:
      return false;
  }
  out->push_back(static_cast<char>(*rune));
  return true;
}

namespace {

// UnderscoreOK tells whether the underscores in a number literal each stand
// between digits (or between a base prefix and a digit).
bool UnderscoreOK(std::string_view s) {
  char saw = '^';
  size_t i = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' && std::strchr("bBoOxX", s[1])) {
    i = 2;
    saw = '0';
    hex = s[1] == 'x' || s[1] == 'X';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && strings::HexDigitValue(c) >= 0)) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    if (saw == '_') return false;
    saw = '!';
  }
  return saw != '_';
}

}  // namespace

bool ParseUnsigned(std::string_view s, uint64_t* out) {
  if (s.empty() || !UnderscoreOK(s)) return false;
  unsigned base = 10;
  bool prefixed = false;
  if (s.size() >= 2 && s[0] == '0') {
    char p = s[1];
    if (p == 'x' || p == 'X')
      base = 16, prefixed = true;
    else if (p == 'o' || p == 'O')
      base = 8, prefixed = true;
    else if (p == 'b' || p == 'B')
      base = 2, prefixed = true;
    else
      base = 8;
  }
  if (prefixed) s.remove_prefix(2);
  uint64_t v = 0;
  bool any = false;
  for (char c : s) {
    if (c == '_') continue;
    int d = strings::HexDigitValue(c);
    if (d < 0 || static_cast<unsigned>(d) >= base) return false;
    if (v > (UINT64_MAX - static_cast<unsigned>(d)) / base) return false;
    v = v * base + static_cast<unsigned>(d);
    any = true;
  }
  if (!any) return false;
  *out = v;
  return true;
}

bool ParseFloatText(std::string_view text, double* out) {
  if (!UnderscoreOK(text)) return false;
  std::string s;
  for (char c : text) {
    if (c != '_') s.push_back(c);
  }
  bool neg = false;
  std::string_view v = s;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    neg = v[0] == '-';
    v.remove_prefix(1);
  }
  auto fmt = std::chars_format::general;
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    v.remove_prefix(2);
    if (v.find_first_of("pP") == std::string_view::npos) return false;
    fmt = std::chars_format::hex;
  }
  if (v.empty() || v[0] == '+' || v[0] == '-') return false;
  double d = 0;
  auto res = std::from_chars(v.data(), v.data() + v.size(), d, fmt);
  if (res.ec != std::errc() || res.ptr != v.data() + v.size()) return false;
  if (std::isinf(d)) return false;
  *out = neg ? -d : d;
  return true;
}

bool Unquote(std::string_view q, std::string* out) {
  out->clear();
  if (q.size() < 2) return false;
  if (q.front() == '`') {
    if (q.back() != '`') return false;
    for (char c : q.substr(1, q.size() - 2)) {
      if (c == '`') return false;
      if (c != '\r') out->push_back(c);
    }
    return true;
  }
  if (q.front() != '"' || q.back() != '"') return false;
  std::string_view s = q.substr(1, q.size() - 2);
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '\n') return false;
    int64_t rune;
    if (!UnquoteChar(s, &i, '"', out, &rune)) return false;
  }
  return true;
}

}  // namespace tavrelin::tmpl
