// The shapes that request handlers see: the request with its body stream, the
// response writer, handlers and middlewares. The server (server.h) provides
// the concrete request and writer for each exchange on a connection.
//
// Concurrency: what the server promises every handler and what a handler
// keeps to (the one place that says it; other comments point here):
// - Handlers run concurrently: the exchanges of one connection one after
//   another, those of many connections at once, on a pool of threads. A
//   handler is plain blocking code on a fiber of its own, with 1 MiB of
//   stack in all.
// - Any read of the request body (Body::Read) and any write of the answer
//   (WriteHeader, Write, WriteFile) may park the handler until the client
//   is ready and resume it on another thread. Between two of them it stays
//   on one thread.
// - So a handler, and whatever it calls: guards state that handlers share
//   with a lock (platform/mutex.h) and holds no lock across a read or a
//   write (the lock would be let go on another thread, and a slow client
//   would hold up every handler that wants it); touches a thread-local
//   variable only in a function that neither reads nor writes, not inlined
//   into one that does (a thread-local's address found before such a call
//   may be another thread's after it). It may block the thread otherwise
//   (a lock, a device, the file system through fs::Env): the server hands
//   the loop of that thread, with its other connections, to another thread
//   meanwhile.
// - The Request and the ResponseWriter are the exchange's: only its handler
//   uses them, and not after it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/http/header.h"
#include "platform/io/reader.h"

namespace tavrelin::http {

// Body is the request body as a pull stream.
// Read (see io::Reader) fails when the body cannot be read: the peer gone,
// bad chunking, a limit.
class Body : public io::Reader {};

// Request: the server reuses one between exchanges (Reset); a field added
// here is reset and measured in Reset and Capacity below.
struct Request {
  std::string method;      // as sent, e.g. "POST"
  std::string target;      // request-target as sent, e.g. "/a%20b?x=1"
  std::string path;        // URL path with percent-escapes decoded, "/a b"
  std::string raw_path;    // URL path as sent (still escaped), "/a%20b"
  std::string raw_query;   // text after "?" without it, "x=1"
  bool has_query = false;  // the target held a "?" (raw_query may be empty)
  int proto_major = 1;
  int proto_minor = 1;
  Header header;
  std::string remote_addr;  // "10.0.0.7:51234" or "[::1]:51234"
  Body* body = nullptr;     // never null while a handler runs

  bool ProtoAtLeast(int major, int minor) const {
    return proto_major > major || (proto_major == major && proto_minor >= minor);
  }

  // Reset starts every field over; the strings keep their memory.
  void Reset() {
    method.clear();
    target.clear();
    path.clear();
    raw_path.clear();
    raw_query.clear();
    has_query = false;
    proto_major = 1;
    proto_minor = 1;
    header.Clear();
    remote_addr.clear();
    body = nullptr;
  }
  // Capacity is the memory the fields hold, in bytes.
  size_t Capacity() const {
    return method.capacity() + target.capacity() + path.capacity() + raw_path.capacity() +
           raw_query.capacity() + header.Capacity() + remote_addr.capacity();
  }
};

class ResponseWriter {
 public:
  virtual ~ResponseWriter() = default;

  // The headers to send; changes after the status is written have no effect.
  virtual Header& header() = 0;

  // WriteHeader sends the status line and headers (at the latest with the
  // first body bytes). A second call is ignored and logged.
  virtual void WriteHeader(int status) = 0;

  // Write appends body bytes, committing status 200 first if none was
  // written. Fails once the peer is gone.
  virtual Error Write(std::string_view data) = 0;

  // WriteFile appends `length` bytes of the open file descriptor `fd` from
  // `offset` to the body, without copying through user space where the
  // platform allows it. The caller keeps ownership of `fd`.
  virtual Error WriteFile(int fd, uint64_t offset, uint64_t length) = 0;

  // CloseAfterReply asks the server to close the connection once this answer
  // is complete; the answer then carries "Connection: close".
  virtual void CloseAfterReply() = 0;

  // Written tells whether the status has been committed.
  virtual bool Written() const = 0;
};

using Handler = std::function<void(ResponseWriter&, Request&)>;
using Middleware = std::function<Handler(Handler)>;

// Status texts for the status line, e.g. 404 -> "Not Found"; "" if unknown.
std::string_view StatusText(int status);

// ErrorResponse answers with the program's one error form: Content-Length
// removed, Content-Type "text/plain; charset=utf-8", X-Content-Type-Options
// "nosniff", the status, then `message` and one newline.
void ErrorResponse(ResponseWriter& w, std::string_view message, int status);

// Redirect answers `status` with "Location: location" and no body.
void Redirect(ResponseWriter& w, std::string_view location, int status);

// MaxBytesBody wraps a body so that reading past `limit` bytes delivers the
// first `limit` bytes and then fails with "http: request body too large";
// it then asks `w` to close the connection after the answer.
class MaxBytesBody : public Body {
 public:
  MaxBytesBody(ResponseWriter& w, Body* inner, uint64_t limit)
      : w_(w), inner_(inner), remaining_(limit) {}
  size_t Read(char* buf, size_t cap, Error* err) override;

 private:
  ResponseWriter& w_;
  Body* inner_;
  uint64_t remaining_;
  Error failed_;
};

}  // namespace tavrelin::http
