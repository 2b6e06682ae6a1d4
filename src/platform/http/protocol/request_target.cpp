// Request-head helpers (see request_target.h).
#include "platform/http/protocol/request_target.h"

#include "platform/http/path.h"
#include "platform/strings/ascii.h"

namespace tavrelin::http {
namespace {

bool IsSchemeChar(char c, bool first) {
  if (strings::IsAlpha(c)) return true;
  return !first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

// SchemeLength returns the length of "scheme:" at the front of `t`, or 0.
size_t SchemeLength(std::string_view t) {
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == ':') return i > 0 ? i + 1 : 0;
    if (!IsSchemeChar(t[i], i == 0)) return 0;
  }
  return 0;
}

}  // namespace

bool SplitTarget(Request* r) {
  std::string_view t = r->target;
  r->path.clear();
  r->raw_path.clear();
  r->raw_query.clear();
  r->has_query = false;
  if (t.empty()) return false;
  if (t == "*") {
    r->path.assign(1, '*');
    r->raw_path.assign(1, '*');
    return true;
  }
  if (t.front() != '/') {
    if (size_t s = SchemeLength(t); s > 0 && t.substr(s, 2) == "//") {
      // Absolute form: drop "scheme://authority".
      std::string_view rest = t.substr(s + 2);
      size_t end = rest.find_first_of("/?");
      t = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    } else if (r->method == "CONNECT") {
      return true;  // authority form: no path
    } else {
      return false;
    }
  }
  size_t q = t.find('?');
  std::string_view path = t.substr(0, q);
  if (q != std::string_view::npos) {
    r->has_query = true;
    r->raw_query = std::string(t.substr(q + 1));
  }
  r->raw_path = std::string(path);
  return PercentDecode(path, &r->path);
}

std::string FormatPeer(const boost::asio::ip::tcp::endpoint& ep) {
  boost::asio::ip::address a = ep.address();
  if (a.is_v6() && a.to_v6().is_v4_mapped()) {
    a = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, a.to_v6());
  }
  std::string host = a.to_string();
  if (a.is_v6()) host = "[" + host + "]";
  return host + ":" + std::to_string(ep.port());
}

}  // namespace tavrelin::http
