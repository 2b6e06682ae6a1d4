// Server behaviour that only Linux shows: IPv6 peers on the dual-stack
// socket, the exact bind failure text, sendfile to a vanished peer, and
// clients that stall holding no thread.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/http/server/server.h"
#include "platform/http/server/server_test_util.h"
#include "platform/process/threads.h"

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
  std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-server_linux_test_big";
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
  // WriteFile waits, parked, until the whole file went out, so the handler
  // learns that the client is gone.
  EXPECT_EQ(result, "failed");
  lock.unlock();
  EXPECT_EQ(testing::RoundTrip(server.port(), "GET /small HTTP/1.1\r\nHost: x\r\n\r\n"),
            "HTTP/1.1 200 OK\r\nDate: X\r\nContent-Length: 2\r\nContent-Type: text/plain; "
            "charset=utf-8\r\n\r\nok");
  std::remove(path.c_str());
}

size_t ThreadsOfThisProcess() {
  size_t n = 0;
  DIR* d = opendir("/proc/self/task");
  while (dirent* e = d ? readdir(d) : nullptr) n += e->d_name[0] != '.';
  if (d) closedir(d);
  return n;
}

// Clients that stall inside a request body, or stop reading a file answer,
// hold no thread each: more of them than the server has threads
// leave it serving others, and each one that goes on is served whole.
TEST(ServerLinux, StalledClientsHoldNoThread) {
  std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-server_linux_test_stall";
  constexpr size_t kFileSize = 4 << 20;
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string block(kFileSize, 'f');
    std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
  }
  TestServer server([&](ResponseWriter& w, Request& r) {
    if (r.path == "/file") {
      int fd = ::open(path.c_str(), O_RDONLY);
      w.header().Set("Content-Length", std::to_string(kFileSize));
      (void)w.WriteFile(fd, 0, kFileSize);
      ::close(fd);
      return;
    }
    std::string body(64, '\0');
    Error err;
    size_t n, got = 0;
    while ((n = r.body->Read(body.data(), body.size(), &err)) > 0) got += n;
    (void)w.Write("got " + std::to_string(got) + err.text());  // the client may be gone
  });
  size_t before = ThreadsOfThisProcess();
  // Of each kind; together more than the server's thread cap (one per loop
  // and 64), which would leave no thread to serve with.
  const int kStalled = static_cast<int>(process::UsableCpus()) / 2 + 40;
  std::vector<std::unique_ptr<Client>> bodies, readers;
  for (int i = 0; i < kStalled; ++i) {
    bodies.push_back(std::make_unique<Client>(server.port()));
    bodies.back()->Send("POST /api HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nhalf");
    readers.push_back(std::make_unique<Client>(server.port()));
    if (i != 3) {
      readers.back()->socket().set_option(boost::asio::socket_base::receive_buffer_size(4096));
    }
    readers.back()->Send("GET /file HTTP/1.1\r\nHost: x\r\n\r\n");
  }
  for (int i = 0; i < kStalled; ++i) {
    if (i != 3) {
      EXPECT_NE(readers[i]->ReadUntil("\r\n\r\n"), "");
    }
  }
  EXPECT_EQ(testing::RoundTrip(server.port(), "GET /fast HTTP/1.1\r\nHost: x\r\n\r\n"),
            "HTTP/1.1 200 OK\r\nDate: X\r\nContent-Length: 5\r\nContent-Type: text/plain; "
            "charset=utf-8\r\n\r\ngot 0");
  // The cap holds (a slow moment may still hand loops over to new threads).
  EXPECT_LE(ThreadsOfThisProcess(), before + process::UsableCpus() + 64);
  // Each goes on where it stopped.
  bodies[7]->Send("-rest!");
  EXPECT_EQ(testing::BlankDates(bodies[7]->ReadUntil("got 10")),
            "HTTP/1.1 200 OK\r\nDate: X\r\nContent-Length: 6\r\nContent-Type: text/plain; "
            "charset=utf-8\r\n\r\ngot 10");
  std::string answer;
  char buf[65536];
  size_t head = std::string::npos;
  while (head == std::string::npos || answer.size() < head + 4 + kFileSize) {
    boost::system::error_code ec;
    size_t n = readers[3]->socket().read_some(boost::asio::buffer(buf), ec);
    if (ec) break;
    answer.append(buf, n);
    if (head == std::string::npos) head = answer.find("\r\n\r\n");
  }
  ASSERT_NE(head, std::string::npos);
  EXPECT_EQ(answer.size(), head + 4 + kFileSize);
  EXPECT_EQ(answer.find_first_not_of('f', head + 4), std::string::npos);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tavrelin::http
