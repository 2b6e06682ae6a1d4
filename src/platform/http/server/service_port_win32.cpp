// TcpServicePort on Windows: Winsock's services table (the server's event
// loop has started Winsock by the time a port is looked up).
#include <winsock2.h>

#include "platform/http/server/service_port.h"

namespace tavrelin::http {

std::optional<uint16_t> TcpServicePort(const std::string& name) {
  const servent* s = getservbyname(name.c_str(), "tcp");
  if (s == nullptr) return std::nullopt;
  return ntohs(static_cast<u_short>(s->s_port));
}

}  // namespace tavrelin::http
