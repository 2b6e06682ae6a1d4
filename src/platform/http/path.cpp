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
  size_t escape = in.find('%');
  if (escape == std::string_view::npos) {
    out->assign(in);
    return true;
  }
  std::string result;
  result.reserve(in.size());
  size_t done = 0;
  while (escape != std::string_view::npos) {
    if (escape + 2 >= in.size()) return false;
    int hi = strings::HexDigitValue(in[escape + 1]);
    int lo = strings::HexDigitValue(in[escape + 2]);
    if (hi < 0 || lo < 0) return false;
    result.append(in.substr(done, escape - done));
    result.push_back(static_cast<char>(hi * 16 + lo));
    done = escape + 3;
    escape = in.find('%', done);
  }
  result.append(in.substr(done));
  *out = std::move(result);
  return true;
}

}  // namespace tavrelin::http
