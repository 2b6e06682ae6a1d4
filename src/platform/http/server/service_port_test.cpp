#include "platform/http/server/service_port.h"

#include <gtest/gtest.h>

namespace tavrelin::http {
namespace {

TEST(TcpServicePortIn, FindsNamesAndAliasesOfTcpLines) {
  const char* services =
      "# Network services\n"
      "tcpmux\t\t1/tcp\t\t\t\t# TCP port service multiplexer\n"
      "domain\t\t53/udp\n"
      "domain\t\t54/tcp\n"
      "http\t\t80/tcp\t\twww\t\t# WorldWideWeb HTTP\n"
      "http\t\t8080/tcp\n"
      "broken\t\tx/tcp\n"
      "huge\t\t70000/tcp\n"
      "#gopher\t70/tcp\n"
      "   \n"
      "lonely\n"
      "crlf 99/tcp\r\n"
      "last 100/tcp";  // no line end
  struct Case {
    const char* name;
    std::optional<uint16_t> port;
  };
  const Case cases[] = {
      {"http", 80},   // the first line wins
      {"www", 80},    // an alias
      {"tcpmux", 1},  // the comment after it is not an alias
      {"TCP", std::nullopt},
      {"domain", 54},  // the UDP line does not count
      {"broken", std::nullopt},
      {"huge", std::nullopt},
      {"gopher", std::nullopt},
      {"lonely", std::nullopt},
      {"80/tcp", std::nullopt},
      {"", std::nullopt},
      {"crlf", 99},
      {"last", 100},
      {"HTTP", std::nullopt},  // names are compared exactly
  };
  for (const Case& c : cases) EXPECT_EQ(TcpServicePortIn(services, c.name), c.port) << c.name;
}

}  // namespace
}  // namespace tavrelin::http
