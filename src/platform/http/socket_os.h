// The operating-system specific parts of the server: listening socket
// options, SIGPIPE, sending a file range on a connected socket, and the
// number of CPUs the process may run on.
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

// ReadFileAt reads `size` bytes of `fd` from `offset` into `buf`; false
// when the file does not hold them.
bool ReadFileAt(int fd, uint64_t offset, char* buf, size_t size);

// KeepLargeBlocksApart makes the allocator give large blocks (request
// buffers that grew for a long head) memory of their own, which goes back to
// the system when they are freed. ReleaseFreeMemory hands freed memory that
// the allocator still holds back to the system (after a long head).
void KeepLargeBlocksApart();
void ReleaseFreeMemory();

// CurrentThreadId names the calling thread for ThreadMayBeWaiting, which
// tells whether that thread may be waiting (for input, a lock, the disk)
// rather than running or ready to run; where the system cannot tell, it
// says it may.
uint64_t CurrentThreadId();
bool ThreadMayBeWaiting(uint64_t id);

// UsableCpus is how many CPUs this process may run on (its affinity where
// the system tells it); at least 1.
size_t UsableCpus();

}  // namespace tavrelin::http
