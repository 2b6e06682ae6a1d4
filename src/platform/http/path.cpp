// Lexical path helpers (see path.h).
#include "platform/http/path.h"

#include "platform/fs/path.h"
#include "platform/strings/hex.h"

namespace tavrelin::http {

namespace {
bool IsSlash(char c) { return c == '/'; }
}  // namespace

std::string CleanPath(std::string_view p) { return fs::CleanPathWith({}, p, IsSlash, '/'); }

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
