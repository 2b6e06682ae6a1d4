// PeerIo: a connection's socket as one exchange sees it. The socket never
// blocks; whenever the client is not ready (nothing has arrived, or it
// takes nothing more for the moment), the exchange waits through its
// Parking: on a fiber it is parked on the connection's loop and the thread
// goes back to serving others; on a thread's own stack (a test driving a
// connection by hand) the thread waits for the socket itself. A client
// that takes all it is sent still gets it in turns of kSendTurn bytes: after
// each, the exchange waits its turn on the loop again, behind the others.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "platform/error.h"

namespace tavrelin::http {

// Parking is where a parked exchange leaves what it waits for, for the
// code that resumed its fiber, and finds how the wait ended.
// `cut` is set, from any thread, when the connection must give way (its
// head passed the server's budget): every wait of the exchange fails from
// then on.
struct Parking {
  boost::asio::ip::tcp::socket::wait_type what = boost::asio::ip::tcp::socket::wait_read;
  boost::system::error_code result;
  std::atomic<bool> cut{false};
};

// kSendTurn is how much an exchange sends before it lets its loop serve
// others.
inline constexpr size_t kSendTurn = 1 << 20;

class PeerIo {
 public:
  PeerIo(boost::asio::ip::tcp::socket& sock, Parking& parking) : sock_(sock), parking_(parking) {}

  // ReadNow reads what has arrived without waiting; would_block when
  // nothing has.
  size_t ReadNow(boost::asio::mutable_buffer b, boost::system::error_code& ec);
  // Read reads what has arrived, waiting until something has; eof at the
  // end of the client's input.
  size_t Read(boost::asio::mutable_buffer b, boost::system::error_code& ec);
  // Write sends every byte of `bufs`, waiting while the client takes
  // nothing; `more` tells that more data follows at once.
  void Write(std::span<const boost::asio::const_buffer> bufs, boost::system::error_code& ec,
             bool more = false);
  void Write(boost::asio::const_buffer b, boost::system::error_code& ec) {
    Write(std::span<const boost::asio::const_buffer>(&b, 1), ec);
  }
  // SendFile sends `length` bytes of the open file `fd` from `offset`.
  Error SendFile(int fd, uint64_t offset, uint64_t length);
  // Await waits until the socket is ready for `what`.
  boost::system::error_code Await(boost::asio::ip::tcp::socket::wait_type what);
  // Available is how many bytes have arrived and wait to be read.
  size_t Available();

  boost::asio::ip::tcp::socket& socket() { return sock_; }

 private:
  // Sent counts `n` bytes sent; after a turn's worth it waits its turn.
  boost::system::error_code Sent(size_t n);

  boost::asio::ip::tcp::socket& sock_;
  Parking& parking_;
  size_t sent_in_turn_ = 0;
};

}  // namespace tavrelin::http
