// Fuzz target: a client's byte stream as the server reads it. The input goes
// through a socket pair into the connection code (head parsing, field
// limits, body framing, trailers, pipelining) and on to the application's
// whole handler chain over a small static tree. Properties: nothing
// crashes, no exception reaches the connection's last-resort catch (it logs
// a line that this target watches for), and whatever the server sends
// starts with a status line.
#define _GNU_SOURCE 1
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "platform/http/server/conn.h"
#include "platform/log/log.h"
#include "server/app.h"

namespace {

namespace fs = std::filesystem;
using tavrelin::http::Conn;

// LogWatch is the logger's output: it aborts on the lines that tell of an
// exception caught while a connection was served.
ssize_t LogWatch(void*, const char* data, size_t size) {
  std::string_view line(data, size);
  for (std::string_view bad : {"http: serving ", "http: reading a request", "http: panic"}) {
    if (line.find(bad) != std::string_view::npos) {
      std::fprintf(stderr, "fuzz_server: %.*s\n", static_cast<int>(size), data);
      std::abort();
    }
  }
  return static_cast<ssize_t>(size);
}

struct Site {
  Site() {
    root = fs::temp_directory_path() / ("tavrelin-fuzz-server-" + std::to_string(getpid()));
    fs::create_directories(root / "template");
    fs::create_directories(root / "sub");
    fs::create_directories(root / "list");
    std::ofstream(root / "template" / "index.html") << "<!DOCTYPE html><p>{{\"remote\"}}</p>\n";
    std::ofstream(root / "hello.txt") << "hello";
    std::ofstream(root / "empty.txt");
    std::ofstream(root / "big.bin") << std::string(5000, 'b');
    std::ofstream(root / "noext") << "<html><p>x";
    std::ofstream(root / "sub" / "index.html") << "<p>sub";
    std::ofstream(root / "list" / "a b.css") << "a{}";
    cookie_io_functions_t io{};
    io.write = LogWatch;
    log_out = fopencookie(nullptr, "w", io);
    std::setvbuf(log_out, nullptr, _IOLBF, 0);
    tavrelin::log::SetOutput(log_out);
    auto [made, err] = tavrelin::server::NewApp(root.string(), false);
    if (err) {
      std::fprintf(stderr, "fuzz_server: %s\n", err.text().c_str());
      std::abort();
    }
    app = std::move(made);
  }
  ~Site() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
  std::FILE* log_out = nullptr;
  std::unique_ptr<tavrelin::server::App> app;
  boost::asio::io_context io;
};

// FuzzHost serves one connection on the calling thread.
class FuzzHost final : public tavrelin::http::ConnHost {
 public:
  explicit FuzzHost(const tavrelin::http::Handler& h) : handler_(h) {}
  const tavrelin::http::Handler& handler() const override { return handler_; }
  uint64_t Enter() override { return 0; }
  bool Leave(uint64_t) override { return true; }
  void End(Conn*) override {}
  bool Linger(Conn*, std::chrono::milliseconds,
              std::function<void(boost::system::error_code)>) override {
    return false;
  }

 private:
  const tavrelin::http::Handler& handler_;
};

Site& TheSite() {
  static Site site;
  return site;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Site& site = TheSite();
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
  int client = fds[1];

  // The input normally fits the socket's buffer and goes in at once; what
  // does not is sent by a thread while the server reads.
  auto send_rest = [client, data, size](size_t sent, int flags) {
    while (sent < size) {
      ssize_t n = send(client, data + sent, size - sent, MSG_NOSIGNAL | flags);
      if (n <= 0) break;  // full (MSG_DONTWAIT), or the server has closed its end
      sent += static_cast<size_t>(n);
    }
    return sent;
  };
  size_t sent = send_rest(0, MSG_DONTWAIT);
  std::thread writer;
  if (sent < size) {
    writer = std::thread([&, sent] {
      send_rest(sent, 0);
      shutdown(client, SHUT_WR);
    });
  } else {
    shutdown(client, SHUT_WR);
  }
  std::string answer;
  std::thread reader([&] {
    char buf[16384];
    for (;;) {
      ssize_t n = recv(client, buf, sizeof buf, 0);
      if (n <= 0) break;
      if (answer.size() < 1 << 16) answer.append(buf, static_cast<size_t>(n));
    }
  });

  {
    boost::asio::ip::tcp::socket sock(site.io);
    boost::system::error_code ec;
    sock.assign(boost::asio::ip::tcp::v4(), fds[0], ec);
    if (ec) std::abort();
    FuzzHost host(site.app->Mux);
    Conn conn(std::move(sock), "10.0.0.7:51234", host);
    // The socket blocks here and there is no fiber, so every wait blocks:
    // the connection runs until it is done.
    while (conn.Run() == tavrelin::http::After::kKeep) {
    }
    conn.socket().close(ec);
  }
  if (writer.joinable()) writer.join();
  reader.join();
  close(client);
  Conn::ReleaseThreadBuffer();
  std::fflush(site.log_out);

  if (!answer.empty() && answer.compare(0, 9, "HTTP/1.1 ") != 0) {
    std::fprintf(stderr, "fuzz_server: answer without a status line: %.80s\n", answer.c_str());
    std::abort();
  }
  return 0;
}
