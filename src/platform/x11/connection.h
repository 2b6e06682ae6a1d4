// Connection: a blocking connection to an X server, enough to find an
// extension and send requests that must have reached the server when the
// call returns. Replies other than the awaited one, errors and events are
// read and dropped: nothing the server sends ends the connection.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/x11/wire.h"

namespace tavrelin::x11 {

struct ConnectOptions {
  // socket_dir holds the local servers' sockets, X<number>; on Linux the
  // same name in the abstract namespace is tried first.
  std::string socket_dir = "/tmp/.X11-unix";
  // authority_file is the Xauthority file to take a cookie from; empty, or a
  // file that cannot be read, means none.
  std::string authority_file;
  // host_name is this machine's name, which local cookies are filed under.
  std::string host_name;
};

// DefaultConnectOptions: the file XAUTHORITY names, else $HOME/.Xauthority;
// the host name from uname. (From the environment, not the user database:
// the program may be linked statically.)
ConnectOptions DefaultConnectOptions();

class Connection {
 public:
  // Open connects to the display `display` (a DISPLAY value) and sets the
  // connection up with the cookie the options' Xauthority file holds for it,
  // if any. Failures say why: a bad name, a refused connect, the server's
  // reason for refusing.
  static std::pair<std::unique_ptr<Connection>, Error> Open(std::string_view display,
                                                            const ConnectOptions& options);
  // Start sets up a connection over the connected socket `fd` (owned from
  // here on, also on failure).
  static std::pair<std::unique_ptr<Connection>, Error> Start(int fd, std::string_view auth_name,
                                                             std::string_view auth_data);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const Setup& setup() const { return setup_; }

  // QueryExtension asks whether the server has the extension `name`.
  std::pair<Extension, Error> QueryExtension(std::string_view name);

  // SendSynced writes `requests`, which hold `count` whole requests, and a
  // GetInputFocus after them, and waits for its reply: the server has then
  // handled them all. It fails when the connection is closed or broken;
  // after that every call fails.
  Error SendSynced(std::string_view requests, int count);

 private:
  explicit Connection(int fd) : fd_(fd) {}
  Error Write(std::string_view bytes);
  Error ReadFull(char* buf, size_t n);
  Error Skip(uint64_t n);
  // AwaitReply reads until the reply to the request numbered `sequence`,
  // whose first 32 bytes it keeps in `reply`.
  Error AwaitReply(uint16_t sequence, std::string* reply);

  int fd_;
  uint16_t sequence_ = 0;  // the number of the last request sent
  Setup setup_;
  Error broken_;
};

}  // namespace tavrelin::x11
