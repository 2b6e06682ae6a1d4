// The operating-system specific parts of the server's sockets: listening
// socket options, SIGPIPE, waiting a bounded time for input, and sending a
// file range on a connected socket.
#pragma once

#include <chrono>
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

// WaitReadable waits at most `limit` for `sock` to have input (or an end or
// an error, which the next read reports); false when nothing came.
bool WaitReadable(boost::asio::ip::tcp::socket& sock, std::chrono::microseconds limit);

// SendFileRange writes `length` bytes of `fd` from `offset` to the blocking
// socket `sock`.
Error SendFileRange(boost::asio::ip::tcp::socket& sock, int fd, uint64_t offset, uint64_t length);

}  // namespace tavrelin::http
