// Windows socket parts: SO_EXCLUSIVEADDRUSE for the listener (SO_REUSEADDR
// would let a second server steal a busy port), file ranges copied through
// a buffer, and WSAPoll for a socket's readiness.
#include <io.h>
#include <stdio.h>
#include <windows.h>
#include <winsock2.h>

#include "platform/http/server/socket_os.h"

namespace tavrelin::http {

Error PrepareListenSocket(boost::asio::ip::tcp::acceptor& acceptor) {
  BOOL on = TRUE;
  if (setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                 reinterpret_cast<const char*>(&on), sizeof on) != 0) {
    return Error("setsockopt: " + boost::system::error_code(
                                      WSAGetLastError(), boost::asio::error::get_system_category())
                                      .message());
  }
  return Error();
}

const int kSendMore = 0;

void IgnoreBrokenPipe() {}

void RaiseDescriptorLimit() {}

bool OutOfDescriptors(const boost::system::error_code& ec) {
  // Winsock's count of sockets, and the buffers each one takes.
  return ec == boost::asio::error::no_descriptors || ec == boost::asio::error::no_buffer_space;
}

size_t SendFileSome(boost::asio::ip::tcp::socket& sock, int fd, uint64_t offset, uint64_t length,
                    Error* err) {
  *err = Error();
  if (_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) {
    *err = Error("seek failed");
    return 0;
  }
  char buf[65536];
  unsigned want = static_cast<unsigned>(length < sizeof buf ? length : sizeof buf);
  int n = _read(fd, buf, want);
  if (n < 0) {
    *err = Error("read failed");
    return 0;
  }
  if (n == 0) {
    *err = Error("file ended early");
    return 0;
  }
  // What the socket does not take now is read again next time.
  boost::system::error_code ec;
  size_t sent = sock.send(boost::asio::buffer(buf, static_cast<size_t>(n)), 0, ec);
  if (ec == boost::asio::error::would_block) return 0;
  if (ec) *err = Error(ec.message());
  return sent;
}

bool SocketReadyNow(boost::asio::ip::tcp::socket& sock, bool for_write) {
  WSAPOLLFD p{};
  p.fd = sock.native_handle();
  p.events = for_write ? POLLWRNORM : POLLRDNORM;
  return WSAPoll(&p, 1, 0) != 0;  // a failed poll counts as ready: the wait is tried again
}

}  // namespace tavrelin::http
