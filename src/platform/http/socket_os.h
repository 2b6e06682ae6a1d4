// The operating-system specific parts of the server's sockets: listening
// socket options, SIGPIPE, and sending a file range on a connected socket.
#pragma once

#include <cstdint>

#include <boost/asio/ip/tcp.hpp>

#include "platform/error.h"

namespace tavrelin::http {

// PrepareListenSocket sets the options that decide whether another socket
// may share the port: a busy port must make bind fail on every system.
// `acceptor` is open but not yet bound.
Error PrepareListenSocket(boost::asio::ip::tcp::acceptor& acceptor);

// IgnoreBrokenPipe keeps a write to a vanished peer from ending the process.
void IgnoreBrokenPipe();

// kSendMore is the send flag telling that more data follows at once, so
// that a head and the file after it share packets; 0 where there is none.
extern const int kSendMore;

// SendFileRange writes `length` bytes of `fd` from `offset` to the blocking
// socket `sock`.
Error SendFileRange(boost::asio::ip::tcp::socket& sock, int fd, uint64_t offset, uint64_t length);

}  // namespace tavrelin::http
