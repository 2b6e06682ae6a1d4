// What a serving thread keeps between two connections: a read buffer, the
// memory of one exchange (Exchange) and a fiber. A busy thread serves
// connection after connection with the same memory, and idle connections
// hold none.
//
// A fiber may resume on another thread after any wait (the contract in
// platform/http/handler.h), so a spare is reached only through the
// functions below: each one names its thread's variable itself and is not
// inlined, so that it finds the slot of the thread it runs on at that
// moment. (An address of a thread-local variable taken before a switch
// would still point at the old thread's slot, and a compiler may compute
// such an address once for a whole function.)
#pragma once

#include <cstddef>
#include <memory>

#include <boost/beast/core/flat_buffer.hpp>

#include "platform/fiber/fiber.h"
#include "platform/http/handler.h"
#include "platform/http/server/conn_writer.h"

namespace tavrelin::http {

// Exchange is the memory that serving one request takes beyond the
// connection's buffer: the request and the answer's head.
struct Exchange {
  Request req;
  ReplyMemory reply;
  size_t Capacity() const { return req.Capacity() + reply.Capacity(); }
};

// Take hands over the calling thread's spare (null when it has none); Give
// keeps `p` as the calling thread's spare, or frees it when the thread has
// one already.
std::unique_ptr<boost::beast::flat_buffer> TakeSpareBuffer();
void GiveSpareBuffer(std::unique_ptr<boost::beast::flat_buffer> p);
std::unique_ptr<Exchange> TakeSpareExchange();
void GiveSpareExchange(std::unique_ptr<Exchange> p);
std::unique_ptr<fiber::Fiber> TakeSpareFiber();
void GiveSpareFiber(std::unique_ptr<fiber::Fiber> p);

// ReleaseSpares frees the calling thread's spares; a thread that served
// connections calls it before it ends.
void ReleaseSpares();

}  // namespace tavrelin::http
