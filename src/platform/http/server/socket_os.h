// The operating-system specific parts of the server's sockets: listening
// socket options, SIGPIPE, the descriptor limit, sending a file range on a connected socket, and
// whether a socket is ready now. (The process's memory and threads are
// platform/process's; reading a file's range is platform/fs's ReadFileAt.)
#pragma once

#include <cstddef>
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

// kMaxDescriptors is the most descriptors RaiseDescriptorLimit asks for:
// enough connections for any LAN, few enough that idle ones stay within a
// few tens of MiB.
inline constexpr uint64_t kMaxDescriptors = 65536;

// RaiseDescriptorLimit raises the process's soft limit on open descriptors
// toward its hard limit, to at most kMaxDescriptors (Linux; elsewhere the
// system sets no such limit on sockets).
void RaiseDescriptorLimit();

// OutOfDescriptors tells whether a failed accept failed for want of
// descriptors (the process's or the system's).
bool OutOfDescriptors(const boost::system::error_code& ec);

// kSendMore is the send flag telling that more data follows at once, so
// that a head and the file after it share packets; 0 where there is none.
extern const int kSendMore;

// SendFileSome writes as much of `length` bytes of `fd` from `offset` as
// the socket takes now, without waiting (the server's sockets never
// block), and returns how many it wrote; 0 with an empty error means the
// socket takes nothing at the moment.
size_t SendFileSome(boost::asio::ip::tcp::socket& sock, int fd, uint64_t offset, uint64_t length,
                    Error* err);

// SocketReadyNow tells, without waiting, whether `sock` can be read
// (input, its end, or an error) or, with `for_write`, written.
bool SocketReadyNow(boost::asio::ip::tcp::socket& sock, bool for_write);

}  // namespace tavrelin::http
