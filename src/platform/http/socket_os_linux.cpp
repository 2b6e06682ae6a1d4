// Linux socket parts: SO_REUSEADDR for the listener, SIGPIPE ignored,
// sendfile(2) for file ranges, glibc's allocator settings, thread states
// from /proc, and the CPUs of the affinity mask.
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cstdio>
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

bool ReadFileAt(int fd, uint64_t offset, char* buf, size_t size) {
  while (size > 0) {
    ssize_t n = pread(fd, buf, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buf += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

void KeepLargeBlocksApart() {
  // A fixed threshold: glibc would otherwise raise it each time such a block
  // is freed, and later ones would come from (and stay in) the heap.
  mallopt(M_MMAP_THRESHOLD, 256 << 10);
}

void ReleaseFreeMemory() { malloc_trim(0); }

uint64_t CurrentThreadId() { return static_cast<uint64_t>(syscall(SYS_gettid)); }

bool ThreadMayBeWaiting(uint64_t id) {
  // The state is the letter after the parenthesised name in
  // /proc/self/task/<id>/stat; R is running or ready to run.
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%llu/stat",
                static_cast<unsigned long long>(id));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char buf[256];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return true;
  buf[n] = '\0';
  const char* paren = std::strrchr(buf, ')');
  return !paren || paren[1] != ' ' || paren[2] != 'R';
}

size_t UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int n = CPU_COUNT(&set);
  return n > 0 ? static_cast<size_t>(n) : 1;
}

}  // namespace tavrelin::http
