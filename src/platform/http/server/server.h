// Server: the HTTP/1.1 server. It runs one event loop per usable CPU, and
// idle connections wait in their loop holding no thread; a connection that
// becomes readable is served on a fiber of its own by the thread that ran
// its loop, and every wait for the client parks the fiber there (conn.h);
// another thread takes over the loop while a handler runs long.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/http/handler.h"

namespace tavrelin::http {

class Server {
 public:
  // `addr` is ":" followed by a port text: a number, a service name known to
  // the system's services table ("http"), or empty (the system picks a port).
  Server(std::string addr, Handler handler);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Listen binds every local address (dual-stack IPv6, or IPv4 alone where
  // the host has no IPv6). Nothing is retried.
  Error Listen();
  // Port is the bound port, after a successful Listen.
  uint16_t Port() const;
  // Serve accepts and serves connections until Stop, and then returns an
  // empty error once every connection has ended. It fails at once when the
  // server is not listening; once serving, no failure ends it (a failed
  // accept is retried, a failed connection is closed alone).
  Error Serve();
  // SetHeadBudget sets how much memory unfinished request heads may hold
  // across all connections (head_budget.h); by default a sixteenth of the
  // machine's memory, at most 1 GiB. Used by tests.
  void SetHeadBudget(uint64_t bytes);
  // Stop makes Serve return (used by tests; the program never stops).
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrelin::http
