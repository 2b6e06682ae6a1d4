// Server behaviour that only Linux shows: IPv6 peers on the dual-stack
// socket, the exact bind failure text, and sendfile to a vanished peer.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/http/server.h"
#include "platform/http/server_test_util.h"

namespace tavrelin::http {
namespace {

using testing::Client;
using testing::Put;
using testing::TestServer;

TEST(ServerLinux, RemoteAddressOfIPv6Peer) {
  TestServer server([](ResponseWriter& w, Request& r) { Put(w, r.remote_addr); });
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket s(io);
  boost::system::error_code ec;
  s.connect({boost::asio::ip::make_address("::1"), server.port()}, ec);
  if (ec) GTEST_SKIP() << "no IPv6 loopback: " << ec.message();
  std::string req = "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  boost::asio::write(s, boost::asio::buffer(req));
  std::string out;
  char buf[4096];
  for (;;) {
    size_t n = s.read_some(boost::asio::buffer(buf), ec);
    out.append(buf, n);
    if (ec) break;
  }
  std::string peer = "[::1]:" + std::to_string(s.local_endpoint().port());
  EXPECT_NE(out.find("\r\n\r\n" + peer), std::string::npos) << out;
}

TEST(ServerLinux, BusyPort) {
  Server first(":", [](ResponseWriter&, Request&) {});
  ASSERT_FALSE(first.Listen());
  std::string port = std::to_string(first.Port());
  Server second(":" + port, [](ResponseWriter&, Request&) {});
  EXPECT_EQ(second.Listen(), Error("listen tcp :" + port + ": bind: address already in use"));
}

TEST(ServerLinux, SendFileToVanishedPeer) {
  std::string path = ::testing::TempDir() + "server_linux_test_big";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string block(1 << 20, 'z');
    for (int i = 0; i < 64; ++i) std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
  }
  std::mutex mu;
  std::condition_variable cv;
  std::string result;
  TestServer server([&](ResponseWriter& w, Request& r) {
    if (r.path == "/small") {
      Put(w, "ok");
      return;
    }
    int fd = ::open(path.c_str(), O_RDONLY);
    w.header().Set("Content-Length", std::to_string(64 << 20));
    Error err = w.WriteFile(fd, 0, 64 << 20);
    ::close(fd);
    std::lock_guard<std::mutex> lock(mu);
    result = err ? "failed" : "sent";
    cv.notify_all();
  });
  {
    Client c(server.port());
    c.Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(c.ReadUntil("\r\n\r\n"), "");
  }  // gone after the head: the server must neither crash nor hang
  std::unique_lock<std::mutex> lock(mu);
  cv.wait(lock, [&] { return !result.empty(); });
  EXPECT_EQ(result, "failed");
  lock.unlock();
  EXPECT_EQ(testing::RoundTrip(server.port(), "GET /small HTTP/1.1\r\nHost: x\r\n\r\n"),
            "HTTP/1.1 200 OK\r\nDate: X\r\nContent-Length: 2\r\nContent-Type: text/plain; "
            "charset=utf-8\r\n\r\nok");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tavrelin::http
