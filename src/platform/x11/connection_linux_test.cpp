#include "platform/x11/connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/x11/fake_server_test_util.h"

namespace tavrelin::x11 {
namespace {

const std::string kCookie = "0123456789abcdef";

// TempDir is a directory for sockets and Xauthority files, removed after.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/x11-test-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Listen listens on the Unix socket `path`, abstract when `abstract`.
int ListenUnix(const std::string& path, bool abstract) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  size_t offset = abstract ? 1 : 0;
  std::memcpy(addr.sun_path + offset, path.data(), path.size());
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0) << std::strerror(errno);
  EXPECT_EQ(listen(fd, 1), 0);
  return fd;
}

// ListenTcp listens on 127.0.0.1 at a port the system picks; `number` is
// then the display number of that port.
int ListenTcp(int* number) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(listen(fd, 1), 0);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *number = ntohs(addr.sin_port) - 6000;
  return fd;
}

// AuthorityFile writes one entry: a cookie for display `number` of the
// local host `host`.
std::string AuthorityFile(const TempDir& dir, const std::string& host, const std::string& number,
                          const std::string& cookie) {
  auto field = [](const std::string& s) {
    return std::string{static_cast<char>(s.size() >> 8), static_cast<char>(s.size() & 0xff)} + s;
  };
  std::string path = dir.path() + "/Xauthority";
  std::ofstream(path, std::ios::binary) << std::string("\x01\x00", 2) + field(host) +
                                               field(number) + field("MIT-MAGIC-COOKIE-1") +
                                               field(cookie);
  return path;
}

TEST(ConnectionOpen, FindsTheServerAndShowsTheRightCookie) {
  struct Case {
    const char* what;
    bool abstract = false;  // the server listens in the abstract namespace
    bool tcp = false;       // the server listens on 127.0.0.1
    std::string file_host = "testhost", file_number = "7";  // the file's entry
    bool file = true;
    std::string want_cookie = kCookie;  // the server's; empty: none
    const char* said = "";              // "" for success
  };
  const Case cases[] = {
      {"socket file, cookie", false, false},
      {"abstract socket, cookie", true, false},
      // A loopback TCP server takes the cookie filed for this host.
      {"tcp, cookie", false, true},
      {"no cookie needed, none in the file", false, false, "testhost", "7", false, ""},
      {"cookie of another host", false, false, "otherhost", "7", true, kCookie,
       "X server refused the connection: Authorization required, but no authorization protocol "
       "specified"},
      {"cookie of another display", false, false, "testhost", "8", true, kCookie,
       "X server refused the connection: Authorization required, but no authorization protocol "
       "specified"},
      {"no file", false, false, "testhost", "7", false, kCookie,
       "X server refused the connection: Authorization required, but no authorization protocol "
       "specified"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ConnectOptions options;
    options.socket_dir = dir.path();
    options.host_name = "testhost";
    int number = 7;
    int listener = c.tcp ? ListenTcp(&number) : ListenUnix(dir.path() + "/X7", c.abstract);
    std::string file_number = c.tcp ? std::to_string(number) : c.file_number;
    options.authority_file =
        c.file ? AuthorityFile(dir, c.file_host, file_number, kCookie) : dir.path() + "/missing";
    FakeServer::Script script;
    script.cookie = c.want_cookie;
    FakeServer server(script);
    server.ServeListener(listener);
    std::string display = (c.tcp ? "127.0.0.1:" : ":") + std::to_string(number) + ".0";
    auto [conn, err] = Connection::Open(display, options);
    EXPECT_EQ(err.text(), c.said) << c.what;
    if (*c.said == 0) {
      ASSERT_NE(conn, nullptr) << c.what;
      EXPECT_EQ(conn->setup().min_keycode, 8);
      EXPECT_EQ(conn->setup().max_keycode, 255);
      conn.reset();
    }
    server.Join();
    if (c.file && c.file_host == "testhost" && file_number == std::to_string(number)) {
      EXPECT_EQ(server.auth_name, "MIT-MAGIC-COOKIE-1") << c.what;
      EXPECT_EQ(server.auth_data, kCookie) << c.what;
    } else {
      EXPECT_EQ(server.auth_name, "") << c.what;
    }
  }
}

TEST(ConnectionOpen, SaysWhyItCannotConnect) {
  TempDir dir;
  ConnectOptions options;
  options.socket_dir = dir.path();
  struct Case {
    std::string display, said;
  };
  const Case cases[] = {
      {":9", "cannot connect to " + dir.path() + "/X9: No such file or directory"},
      {"/some/socket:9", "a socket path is not supported"},
      {"pc.example:0", "cannot look up pc.example: only addresses and localhost are supported"},
      // Port 6000 + 59000 is closed on the loopback interface of any test
      // machine this runs on, short of chance.
      {"127.0.0.1:59000", "cannot connect to 127.0.0.1 port 65000: Connection refused"},
  };
  for (const Case& c : cases) {
    auto [conn, err] = Connection::Open(c.display, options);
    EXPECT_EQ(conn, nullptr);
    EXPECT_EQ(err.text(), c.said);
  }
}

// Started is a connection over a socket pair to `server`.
std::unique_ptr<Connection> Started(FakeServer& server) {
  int fds[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  server.Serve(fds[1]);
  auto [conn, err] = Connection::Start(fds[0], "", "");
  EXPECT_FALSE(err) << err.text();
  return std::move(conn);
}

TEST(Connection, QueriesAnExtension) {
  for (bool has : {true, false}) {
    FakeServer::Script script;
    script.has_xtest = has;
    script.xtest_opcode = 140;
    FakeServer server(script);
    std::unique_ptr<Connection> conn = Started(server);
    auto [ext, err] = conn->QueryExtension("XTEST");
    EXPECT_FALSE(err) << err.text();
    EXPECT_EQ(ext.present, has);
    if (has) {
      EXPECT_EQ(ext.major_opcode, 140);
    }
    conn.reset();
    server.Join();
    EXPECT_EQ(server.requests, std::vector<std::string>{QueryExtensionRequest("XTEST")});
  }
}

TEST(Connection, SendSyncedSkipsErrorsEventsAndStrayReplies) {
  FakeServer::Script script;
  script.noise = true;
  FakeServer server(script);
  std::unique_ptr<Connection> conn = Started(server);
  std::string press = FakeKeyRequest(132, 38, true), release = FakeKeyRequest(132, 38, false);
  EXPECT_FALSE(conn->SendSynced(press, 1));
  EXPECT_FALSE(conn->SendSynced(release + press, 2));
  auto [ext, err] = conn->QueryExtension("XTEST");  // still in step with the server
  EXPECT_FALSE(err) << err.text();
  EXPECT_TRUE(ext.present);
  conn.reset();
  server.Join();
  std::string sync = GetInputFocusRequest();
  EXPECT_EQ(server.requests, (std::vector<std::string>{press, sync, release, press, sync,
                                                       QueryExtensionRequest("XTEST")}));
}

TEST(Connection, FailsForGoodOnceTheServerIsGone) {
  struct Case {
    int hang_up_at;
    bool gone_before_write;
    const char* said;  // nullptr: any failure (a reset or an end of file)
  };
  const Case cases[] = {
      // The write fails, and no SIGPIPE ends the process.
      {1, true, "cannot write to the X server: Broken pipe"},
      // The server hangs up while the client waits for the reply.
      {2, false, nullptr},
  };
  for (const Case& c : cases) {
    FakeServer::Script script;
    script.hang_up_at_request = c.hang_up_at;
    FakeServer server(script);
    std::unique_ptr<Connection> conn = Started(server);
    if (c.gone_before_write) server.Join();
    std::string press = FakeKeyRequest(132, 38, true);
    Error first = conn->SendSynced(press, 1);
    ASSERT_TRUE(first) << c.hang_up_at;
    if (c.said != nullptr) {
      EXPECT_EQ(first.text(), c.said);
    }
    EXPECT_EQ(conn->SendSynced(press, 1), first);
    EXPECT_EQ(conn->QueryExtension("XTEST").second, first);
  }
}

TEST(ConnectionStart, ReportsARefusal) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  FakeServer::Script script;
  script.cookie = kCookie;
  FakeServer server(script);
  server.Serve(fds[1]);
  auto [conn, err] = Connection::Start(fds[0], "MIT-MAGIC-COOKIE-1", "wrong");
  EXPECT_EQ(conn, nullptr);
  EXPECT_EQ(err, Error("X server refused the connection: Authorization required, but no "
                       "authorization protocol specified"));
  server.Join();
  EXPECT_EQ(server.auth_data, "wrong");
}

}  // namespace
}  // namespace tavrelin::x11
