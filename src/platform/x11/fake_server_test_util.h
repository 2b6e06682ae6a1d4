// FakeServer: an X server for tests, enough for this client: it sets a
// connection up (asking for a cookie if told to), answers QueryExtension and
// GetInputFocus, records every request, and can add noise before a reply
// or hang up. It serves one connection on a thread of its own.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tavrelin::x11 {

class FakeServer {
 public:
  struct Script {
    std::string cookie;  // the cookie it wants; empty: none needed
    bool has_xtest = true;
    uint8_t xtest_opcode = 132;
    uint8_t min_keycode = 8, max_keycode = 255;
    bool noise = false;          // an error, events and a stray reply before each reply
    int hang_up_at_request = 0;  // closes instead of reading request N (1 is the first)
  };

  explicit FakeServer(Script script) : script_(std::move(script)) {}
  ~FakeServer() { Join(); }

  // Serve serves the connected socket `fd` (owned) on the server's thread.
  void Serve(int fd) {
    thread_ = std::thread([this, fd] {
      Run(fd);
      close(fd);
    });
  }
  // ServeListener accepts one connection on the listening socket `fd`
  // (owned) and serves it.
  void ServeListener(int fd) {
    thread_ = std::thread([this, fd] {
      int conn = accept(fd, nullptr, nullptr);
      close(fd);
      if (conn >= 0) {
        Run(conn);
        close(conn);
      }
    });
  }
  // Join waits for the connection to end; then the records below hold.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  std::string auth_name, auth_data;
  std::vector<std::string> requests;

 private:
  static bool ReadFull(int fd, char* buf, size_t n) {
    while (n > 0) {
      ssize_t got = recv(fd, buf, n, 0);
      if (got <= 0) return false;
      buf += got;
      n -= static_cast<size_t>(got);
    }
    return true;
  }
  static void Put16(std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xff);
    s[at + 1] = static_cast<char>(v >> 8);
  }
  static void Put32(std::string& s, size_t at, uint32_t v) {
    Put16(s, at, v & 0xffff);
    Put16(s, at + 2, v >> 16);
  }
  static void Send(int fd, const std::string& bytes) {
    (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  static size_t Padded(size_t n) { return (n + 3) / 4 * 4; }

  // Message is a 32-byte message: `code` first, the sequence at byte 2.
  static std::string Message(uint8_t code, uint16_t sequence) {
    std::string m(32, '\0');
    m[0] = static_cast<char>(code);
    Put16(m, 2, sequence);
    return m;
  }

  void Run(int fd) {
    std::string head(12, '\0');
    if (!ReadFull(fd, head.data(), head.size())) return;
    size_t name_len = static_cast<uint8_t>(head[6]) | static_cast<uint8_t>(head[7]) << 8;
    size_t data_len = static_cast<uint8_t>(head[8]) | static_cast<uint8_t>(head[9]) << 8;
    std::string auth(Padded(name_len) + Padded(data_len), '\0');
    if (!ReadFull(fd, auth.data(), auth.size())) return;
    auth_name = auth.substr(0, name_len);
    auth_data = auth.substr(Padded(name_len), data_len);
    if (!script_.cookie.empty() &&
        (auth_name != "MIT-MAGIC-COOKIE-1" || auth_data != script_.cookie)) {
      std::string reason = "Authorization required, but no authorization protocol specified\n";
      std::string failed(8, '\0');
      failed[1] = static_cast<char>(reason.size());
      Put16(failed, 2, 11);
      Put16(failed, 6, static_cast<uint16_t>(Padded(reason.size()) / 4));
      Send(fd, failed + reason + std::string(Padded(reason.size()) - reason.size(), '\0'));
      return;
    }
    std::string ok(40, '\0');
    ok[0] = 1;
    Put16(ok, 2, 11);
    Put16(ok, 6, 8);
    ok[34] = static_cast<char>(script_.min_keycode);
    ok[35] = static_cast<char>(script_.max_keycode);
    Send(fd, ok);

    for (uint16_t sequence = 1;; ++sequence) {
      if (sequence == script_.hang_up_at_request) return;
      std::string request(4, '\0');
      if (!ReadFull(fd, request.data(), 4)) return;
      size_t words = static_cast<uint8_t>(request[2]) | static_cast<uint8_t>(request[3]) << 8;
      if (words == 0) return;
      request.resize(4 * words);
      if (!ReadFull(fd, request.data() + 4, request.size() - 4)) return;
      requests.push_back(request);
      uint8_t opcode = static_cast<uint8_t>(request[0]);
      if (opcode != 98 && opcode != 43) continue;  // no reply
      if (script_.noise) {
        std::string stray = Message(1, static_cast<uint16_t>(sequence - 1));
        Put32(stray, 4, 2);  // a reply with 8 bytes more
        std::string generic = Message(35, sequence);
        Put32(generic, 4, 1);
        Send(fd, Message(0, sequence - 1) + Message(34, sequence) + stray + "12345678" + generic +
                     "abcd" + Message(2 | 0x80, sequence));
      }
      std::string reply = Message(1, sequence);
      if (opcode == 98) {
        reply[8] = script_.has_xtest ? 1 : 0;
        reply[9] = static_cast<char>(script_.has_xtest ? script_.xtest_opcode : 0);
      }
      Send(fd, reply);
    }
  }

  const Script script_;
  std::thread thread_;
};

}  // namespace tavrelin::x11
