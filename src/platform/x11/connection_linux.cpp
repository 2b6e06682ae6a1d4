// Connection on Linux sockets: the local server's abstract or file socket,
// or TCP; every write with MSG_NOSIGNAL, so that a server that went away
// fails the call instead of ending the process.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/x11/connection.h"
#include "platform/x11/display_name.h"
#include "platform/x11/xauthority.h"

namespace tavrelin::x11 {
namespace {

constexpr int kTcpPortBase = 6000;
constexpr size_t kMaxAuthorityFile = 1 << 20;

std::string Errno(int e) { return std::strerror(e); }

// ConnectUnix connects to the socket `path`, in the abstract namespace when
// `abstract`; gives -1 and sets errno when it cannot.
int ConnectUnix(const std::string& path, bool abstract) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  size_t offset = abstract ? 1 : 0;  // an abstract name starts with a zero byte
  if (offset + path.size() >= sizeof(addr.sun_path)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(addr.sun_path + offset, path.data(), path.size());
  socklen_t len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                                         (abstract ? 0 : 1));
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

// TcpPeer is a server's address in both forms that matter: for connect and
// for choosing its cookie.
struct TcpPeer {
  sockaddr_storage addr{};
  socklen_t len = 0;
  uint16_t family = 0;  // the Xauthority family its cookie is filed under
  std::string address;  // and the address there
};

// ResolveTcpPeer takes a numeric IPv4 or IPv6 address, or "localhost". A
// loopback server's cookies are the local ones, as for its local socket.
std::optional<TcpPeer> ResolveTcpPeer(const std::string& host, int port,
                                      const std::string& host_name) {
  TcpPeer peer;
  in_addr v4{};
  in6_addr v6{};
  if (host == "localhost") {
    v4.s_addr = htonl(INADDR_LOOPBACK);
  } else if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
      std::memcpy(&v4, v6.s6_addr + 12, 4);
    } else {
      auto* sa = reinterpret_cast<sockaddr_in6*>(&peer.addr);
      sa->sin6_family = AF_INET6;
      sa->sin6_port = htons(static_cast<uint16_t>(port));
      sa->sin6_addr = v6;
      peer.len = sizeof(sockaddr_in6);
      bool loopback = IN6_IS_ADDR_LOOPBACK(&v6);
      peer.family = loopback ? kFamilyLocal : kFamilyInternet6;
      peer.address = loopback ? host_name : std::string(reinterpret_cast<char*>(v6.s6_addr), 16);
      return peer;
    }
  } else if (inet_pton(AF_INET, host.c_str(), &v4) != 1) {
    return std::nullopt;
  }
  auto* sa = reinterpret_cast<sockaddr_in*>(&peer.addr);
  sa->sin_family = AF_INET;
  sa->sin_port = htons(static_cast<uint16_t>(port));
  sa->sin_addr = v4;
  peer.len = sizeof(sockaddr_in);
  bool loopback = (ntohl(v4.s_addr) >> 24) == 127;
  peer.family = loopback ? kFamilyLocal : kFamilyInternet;
  peer.address = loopback ? host_name : std::string(reinterpret_cast<char*>(&v4), 4);
  return peer;
}

// ReadAuthorityFile gives the file's bytes, or nothing when it cannot be
// read (no file is the usual case on a machine without X authorisation).
std::string ReadAuthorityFile(const std::string& path) {
  std::string bytes;
  if (path.empty()) return bytes;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || bytes.size() + static_cast<size_t>(n) > kMaxAuthorityFile) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return bytes;
}

}  // namespace

ConnectOptions DefaultConnectOptions() {
  ConnectOptions options;
  if (const char* file = std::getenv("XAUTHORITY"); file != nullptr && *file != '\0') {
    options.authority_file = file;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    options.authority_file = std::string(home) + "/.Xauthority";
  }
  utsname u{};
  if (uname(&u) == 0) options.host_name = u.nodename;
  return options;
}

std::pair<std::unique_ptr<Connection>, Error> Connection::Open(std::string_view display,
                                                               const ConnectOptions& options) {
  auto [name, err] = ParseDisplayName(display);
  if (err) return {nullptr, err};
  int fd = -1;
  uint16_t family = kFamilyLocal;
  std::string address = options.host_name;
  if (name.host.empty()) {
    std::string path = options.socket_dir + "/X" + std::to_string(name.number);
    fd = ConnectUnix(path, true);
    if (fd < 0) fd = ConnectUnix(path, false);
    if (fd < 0) return {nullptr, Error("cannot connect to " + path + ": " + Errno(errno))};
  } else {
    int port = kTcpPortBase + name.number;
    std::optional<TcpPeer> peer = ResolveTcpPeer(name.host, port, options.host_name);
    if (!peer) {
      return {nullptr, Error("cannot look up " + name.host +
                             ": only addresses and localhost are supported")};
    }
    std::string where = name.host + " port " + std::to_string(port);
    fd = socket(peer->addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {nullptr, Error("cannot connect to " + where + ": " + Errno(errno))};
    if (connect(fd, reinterpret_cast<sockaddr*>(&peer->addr), peer->len) != 0) {
      int e = errno;
      close(fd);
      return {nullptr, Error("cannot connect to " + where + ": " + Errno(e))};
    }
    // Requests are small and each waits for a reply: send them at once.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    family = peer->family;
    address = peer->address;
  }
  std::optional<AuthEntry> cookie = ChooseCookie(
      ParseXauthority(ReadAuthorityFile(options.authority_file)), family, address, name.number);
  if (cookie) return Start(fd, cookie->name, cookie->data);
  return Start(fd, "", "");
}

std::pair<std::unique_ptr<Connection>, Error> Connection::Start(int fd, std::string_view auth_name,
                                                                std::string_view auth_data) {
  std::unique_ptr<Connection> c(new Connection(fd));
  if (Error e = c->Write(SetupRequest(auth_name, auth_data))) return {nullptr, e};
  std::string reply(kSetupHeaderSize, '\0');
  if (Error e = c->ReadFull(reply.data(), reply.size())) return {nullptr, e};
  size_t size = SetupReplySize(reply);
  reply.resize(size);
  if (Error e = c->ReadFull(reply.data() + kSetupHeaderSize, size - kSetupHeaderSize)) {
    return {nullptr, e};
  }
  auto [setup, err] = ParseSetupReply(reply);
  if (err) return {nullptr, err};
  c->setup_ = setup;
  return {std::move(c), Error()};
}

Connection::~Connection() { close(fd_); }

std::pair<Extension, Error> Connection::QueryExtension(std::string_view name) {
  if (Error e = Write(QueryExtensionRequest(name))) return {{}, e};
  std::string reply;
  if (Error e = AwaitReply(++sequence_, &reply)) return {{}, e};
  return {ParseQueryExtensionReply(reply), Error()};
}

Error Connection::SendSynced(std::string_view requests, int count) {
  std::string bytes(requests);
  bytes += GetInputFocusRequest();
  if (Error e = Write(bytes)) return e;
  sequence_ = static_cast<uint16_t>(sequence_ + count + 1);
  std::string reply;
  return AwaitReply(sequence_, &reply);
}

Error Connection::Write(std::string_view bytes) {
  if (broken_) return broken_;
  while (!bytes.empty()) {
    ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return broken_ = Error("cannot write to the X server: " + Errno(errno));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return Error();
}

Error Connection::ReadFull(char* buf, size_t n) {
  if (broken_) return broken_;
  while (n > 0) {
    ssize_t got = recv(fd_, buf, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return broken_ = Error("cannot read from the X server: " + Errno(errno));
    if (got == 0) return broken_ = Error("the X server closed the connection");
    buf += got;
    n -= static_cast<size_t>(got);
  }
  return Error();
}

Error Connection::Skip(uint64_t n) {
  char buf[4096];
  while (n > 0) {
    size_t step = n < sizeof buf ? static_cast<size_t>(n) : sizeof buf;
    if (Error e = ReadFull(buf, step)) return e;
    n -= step;
  }
  return Error();
}

Error Connection::AwaitReply(uint16_t sequence, std::string* reply) {
  for (;;) {
    std::string message(kMessageSize, '\0');
    if (Error e = ReadFull(message.data(), message.size())) return e;
    if (Error e = Skip(MessageExtraSize(message))) return e;
    // Errors (say, for a key code the server refuses) and events are
    // dropped; so is any reply but the one awaited.
    if (MessageSequence(message) != sequence) continue;
    if (message[0] == kReplyCode) {
      *reply = std::move(message);
      return Error();
    }
    if (message[0] == kErrorCode) {
      return Error("the X server answered with error " +
                   std::to_string(static_cast<uint8_t>(message[1])));
    }
  }
}

}  // namespace tavrelin::x11
