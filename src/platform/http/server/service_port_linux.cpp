// TcpServicePort on Linux: /etc/services (the netbase package's file).
#include "platform/fs/env.h"
#include "platform/fs/read_file.h"
#include "platform/http/server/service_port.h"

namespace tavrelin::http {

std::optional<uint16_t> TcpServicePort(const std::string& name) {
  // The file is some tens of KiB; one far larger is not one.
  constexpr size_t kMaxFile = 4 << 20;
  auto [text, err] = fs::ReadWholeFile(*fs::Env::Default(), "/etc/services", kMaxFile);
  if (err) return std::nullopt;
  return TcpServicePortIn(text, name);
}

}  // namespace tavrelin::http
