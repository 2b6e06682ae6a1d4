// Linux socket parts: SO_REUSEADDR for the listener, SIGPIPE ignored, and
// sendfile(2) for file ranges.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <cstring>

#include "platform/http/socket_os.h"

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

Error SendFileRange(boost::asio::ip::tcp::socket& sock, int fd, uint64_t offset, uint64_t length) {
  int s = sock.native_handle();
  off_t off = static_cast<off_t>(offset);
  while (length > 0) {
    size_t chunk = length > (1u << 30) ? (1u << 30) : static_cast<size_t>(length);
    ssize_t n = sendfile(s, fd, &off, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{s, POLLOUT, 0};
        poll(&p, 1, -1);
        continue;
      }
      return Error(std::string("sendfile: ") + std::strerror(errno));
    }
    if (n == 0) return Error("sendfile: file ended early");
    length -= static_cast<uint64_t>(n);
  }
  return Error();
}

}  // namespace tavrelin::http
