// TcpServicePortIn: the services file format.
#include "platform/http/server/service_port.h"

#include <vector>

namespace tavrelin::http {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !IsSpace(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// PortOf reads "port/tcp"; anything else gives none.
std::optional<uint16_t> PortOf(std::string_view field) {
  size_t slash = field.find('/');
  if (slash == std::string_view::npos || field.substr(slash + 1) != "tcp") return std::nullopt;
  std::string_view digits = field.substr(0, slash);
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  uint32_t port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<uint32_t>(c - '0');
  }
  if (port > 65535) return std::nullopt;
  return static_cast<uint16_t>(port);
}

}  // namespace

std::optional<uint16_t> TcpServicePortIn(std::string_view services, std::string_view name) {
  while (!services.empty()) {
    size_t end = services.find('\n');
    std::string_view line = services.substr(0, end);
    services = end == std::string_view::npos ? std::string_view() : services.substr(end + 1);
    line = line.substr(0, line.find('#'));
    std::vector<std::string_view> f = Fields(line);
    if (f.size() < 2) continue;
    std::optional<uint16_t> port = PortOf(f[1]);
    if (!port) continue;
    for (size_t i = 0; i < f.size(); ++i) {
      if (i != 1 && f[i] == name) return port;
    }
  }
  return std::nullopt;
}

}  // namespace tavrelin::http
