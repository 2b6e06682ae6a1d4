// The file responder behind the real server, over sockets: whole files and
// ranges sent with WriteFile, answers without bodies, and keep-alive across
// them.
#include <gtest/gtest.h>

#include "platform/http/fileserver/fileserver.h"
#include "platform/http/fileserver/fileserver_test_util.h"
#include "platform/http/server/server_test_util.h"

namespace tavrelin::http {
namespace {

using testing::RoundTrip;
using testing::TempTree;
using testing::TestServer;

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

TEST(FileServerOverSockets, FilesRangesAndKeepAlive) {
  TempTree tree;
  const std::string big = Bytes(1 << 20);
  tree.Write("static/big.bin", big);
  tree.Write("static/a.css", "p{}");
  const std::string root = tree.root() + "/static";
  TestServer server(
      [&](ResponseWriter& w, Request& r) { ServeFile(w, r, root + r.path.substr(7)); });

  std::string all =
      RoundTrip(server.port(),
                "GET /static/big.bin HTTP/1.1\r\nHost: x\r\n\r\n"
                "GET /static/big.bin HTTP/1.1\r\nHost: x\r\nRange: bytes=1000-1009\r\n\r\n"
                "GET /static/a.css HTTP/1.1\r\nHost: x\r\n"
                "If-None-Match: *\r\n\r\n"
                "GET /static/nope HTTP/1.1\r\nHost: x\r\n\r\n"
                "GET /static/a.css HTTP/1.1\r\nHost: x\r\n\r\n");
  // 1: the whole file.
  size_t head_end = all.find("\r\n\r\n");
  ASSERT_NE(head_end, std::string::npos);
  std::string head = all.substr(0, head_end + 4);
  EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("Content-Length: " + std::to_string(big.size()) + "\r\n"), std::string::npos);
  EXPECT_NE(head.find("Accept-Ranges: bytes\r\n"), std::string::npos);
  ASSERT_GE(all.size(), head_end + 4 + big.size());
  EXPECT_TRUE(all.compare(head_end + 4, big.size(), big) == 0);
  std::string rest = all.substr(head_end + 4 + big.size());

  // 2: one range.
  EXPECT_EQ(rest.rfind("HTTP/1.1 206 Partial Content\r\n", 0), 0u) << rest.substr(0, 200);
  EXPECT_NE(rest.find("Content-Range: bytes 1000-1009/1048576\r\n"), std::string::npos);
  size_t body2 = rest.find("\r\n\r\n") + 4;
  EXPECT_EQ(rest.substr(body2, 10), big.substr(1000, 10));
  rest = rest.substr(body2 + 10);

  // 3: not modified, no body; 4: not found; 5: the small file.
  EXPECT_EQ(rest.rfind("HTTP/1.1 304 Not Modified\r\n", 0), 0u) << rest;
  size_t not_found = rest.find("HTTP/1.1 404 Not Found\r\n");
  ASSERT_NE(not_found, std::string::npos);
  EXPECT_EQ(rest.substr(0, not_found).find("Content-Length"), std::string::npos)
      << "the 304 must not carry a length";
  EXPECT_NE(rest.find("HTTP/1.1 404 Not Found\r\n"), std::string::npos);
  EXPECT_NE(rest.find("404 page not found\n"), std::string::npos);
  size_t last = rest.rfind("HTTP/1.1 200 OK\r\n");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(rest.substr(rest.size() - 7), "\r\n\r\np{}");
}

}  // namespace
}  // namespace tavrelin::http
