// PeerIo (see peer_io.h).
#include "platform/http/server/peer_io.h"

#include <array>

#include "platform/fiber/fiber.h"
#include "platform/http/server/socket_os.h"

namespace tavrelin::http {

namespace asio = boost::asio;
using wait_type = asio::ip::tcp::socket::wait_type;

boost::system::error_code PeerIo::Await(wait_type what) {
  if (!fiber::Fiber::Current()) {
    boost::system::error_code ec;
    sock_.wait(what, ec);
    return ec;
  }
  // The code that resumed the fiber sees the request once it is parked,
  // and resumes it when the socket is ready.
  if (parking_.cut.load()) return asio::error::connection_aborted;
  parking_.what = what;
  parking_.result = {};
  sent_in_turn_ = 0;
  fiber::Fiber::Suspend();
  if (parking_.cut.load()) return asio::error::connection_aborted;
  return parking_.result;
}

boost::system::error_code PeerIo::Sent(size_t n) {
  sent_in_turn_ += n;
  if (sent_in_turn_ < kSendTurn) return {};
  // Ready at once, the wait puts the exchange behind the work that is
  // queued on the loop already (and starts a new turn).
  return Await(wait_type::wait_write);
}

size_t PeerIo::ReadNow(asio::mutable_buffer b, boost::system::error_code& ec) {
  for (;;) {
    size_t n = sock_.read_some(b, ec);
    if (ec != asio::error::interrupted) return n;
  }
}

size_t PeerIo::Read(asio::mutable_buffer b, boost::system::error_code& ec) {
  for (;;) {
    size_t n = ReadNow(b, ec);
    if (ec != asio::error::would_block) return n;
    if ((ec = Await(wait_type::wait_read))) return 0;
  }
}

void PeerIo::Write(std::span<const asio::const_buffer> bufs, boost::system::error_code& ec,
                   bool more) {
  // At most a handful of buffers: moved along by hand, which costs less
  // than asio's general loop.
  std::array<asio::const_buffer, 8> left;
  size_t n = std::min(bufs.size(), left.size());
  std::copy(bufs.begin(), bufs.begin() + static_cast<ptrdiff_t>(n), left.begin());
  const int flags = more ? kSendMore : 0;
  size_t first = 0;
  ec = {};
  while (first < n && left[first].size() == 0) ++first;
  while (first < n) {
    size_t sent =
        sock_.send(std::span<const asio::const_buffer>(left.data() + first, n - first), flags, ec);
    if (ec == asio::error::would_block || ec == asio::error::interrupted) {
      if ((ec = Await(wait_type::wait_write))) return;
      continue;
    }
    if (ec) return;
    size_t counted = sent;
    for (; first < n && sent >= left[first].size(); ++first) sent -= left[first].size();
    if (first < n) left[first] += sent;
    if (first < n && (ec = Sent(counted))) return;
  }
}

Error PeerIo::SendFile(int fd, uint64_t offset, uint64_t length) {
  while (length > 0) {
    Error err;
    size_t n = SendFileSome(sock_, fd, offset, std::min<uint64_t>(length, kSendTurn), &err);
    if (err) return err;
    if (n == 0) {
      if (boost::system::error_code ec = Await(wait_type::wait_write)) return Error(ec.message());
      continue;
    }
    offset += n;
    length -= n;
    if (length == 0) break;
    if (boost::system::error_code ec = Sent(n)) return Error(ec.message());
  }
  return Error();
}

size_t PeerIo::Available() {
  boost::system::error_code ec;
  size_t n = sock_.available(ec);
  return ec ? 0 : n;
}

}  // namespace tavrelin::http
