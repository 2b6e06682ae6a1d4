// Lexical path helpers (see path.h).
#include "platform/http/path.h"

#include <vector>

#include "platform/strings/hex.h"

namespace tavrelin::http {

namespace {
bool IsSlash(char c) { return c == '/'; }
}  // namespace

std::string CleanPath(std::string_view p) { return CleanPathWith({}, p, IsSlash, '/'); }

std::string CleanPathWith(std::string_view prefix, std::string_view rest, bool (*is_sep)(char),
                          char sep) {
  bool rooted = !rest.empty() && is_sep(rest.front());
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !is_sep(rest[j])) ++j;
    std::string_view elem = rest.substr(i, j - i);
    if (elem.empty() || elem == ".") {
      // dropped
    } else if (elem == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(elem);
      }
    } else {
      parts.push_back(elem);
    }
    i = j + 1;
  }
  std::string out(prefix);
  if (rooted) out.push_back(sep);
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out.push_back(sep);
    out.append(parts[k]);
  }
  if (out.size() == prefix.size()) out.push_back('.');
  return out;
}

bool PercentDecode(std::string_view in, std::string* out) {
  std::string result;
  result.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      result.push_back(in[i]);
      continue;
    }
    if (i + 2 >= in.size()) return false;
    int hi = strings::HexDigitValue(in[i + 1]);
    int lo = strings::HexDigitValue(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    result.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  *out = std::move(result);
  return true;
}

}  // namespace tavrelin::http
