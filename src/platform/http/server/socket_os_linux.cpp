// Linux socket parts: SO_REUSEADDR for the listener, SIGPIPE ignored,
// RLIMIT_NOFILE, sendfile(2) for file ranges, and poll(2) for a socket's
// readiness.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <cstring>
#include <string>

#include "platform/http/server/socket_os.h"

namespace tavrelin::http {

Error PrepareListenSocket(boost::asio::ip::tcp::acceptor& acceptor) {
  // Lets a restarted server bind while old connections sit in TIME_WAIT; a
  // port with a live listener still fails to bind.
  boost::system::error_code ec;
  acceptor.set_option(boost::asio::socket_base::reuse_address(true), ec);
  if (ec) return Error("setsockopt: " + ec.message());
  return Error();
}

const int kSendMore = MSG_MORE;

void IgnoreBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

void RaiseDescriptorLimit() {
  // The usual soft limit of 1,024 is a few hundred idle connections from a
  // host on the network; the hard limit is usually far higher.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return;
  rlim_t want = files.rlim_max == RLIM_INFINITY || files.rlim_max > kMaxDescriptors
                    ? static_cast<rlim_t>(kMaxDescriptors)
                    : files.rlim_max;
  if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < want) {
    files.rlim_cur = want;
    setrlimit(RLIMIT_NOFILE, &files);
  }
}

bool OutOfDescriptors(const boost::system::error_code& ec) {
  const auto& system = boost::asio::error::get_system_category();
  return ec == boost::system::error_code(EMFILE, system) ||
         ec == boost::system::error_code(ENFILE, system);
}

size_t SendFileSome(boost::asio::ip::tcp::socket& sock, int fd, uint64_t offset, uint64_t length,
                    Error* err) {
  *err = Error();
  off_t off = static_cast<off_t>(offset);
  size_t chunk = length > (1u << 30) ? (1u << 30) : static_cast<size_t>(length);
  for (;;) {
    // The socket is in non-blocking mode (the server sets it so).
    ssize_t n = sendfile(sock.native_handle(), fd, &off, chunk);
    if (n >= 0) {
      if (n == 0 && chunk > 0) *err = Error("sendfile: file ended early");
      return static_cast<size_t>(n);
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return 0;
    *err = Error(std::string("sendfile: ") + std::strerror(errno));
    return 0;
  }
}

bool SocketReadyNow(boost::asio::ip::tcp::socket& sock, bool for_write) {
  pollfd p{sock.native_handle(), static_cast<short>(for_write ? POLLOUT : POLLIN), 0};
  int n;
  do {
    n = poll(&p, 1, 0);
  } while (n < 0 && errno == EINTR);
  return n != 0;  // a failed poll counts as ready: the wait is tried again
}

}  // namespace tavrelin::http
