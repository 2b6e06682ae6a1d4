// Test helpers for the server: a server on a free port served from a thread,
// and a raw-socket client.
#pragma once

#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "platform/http/server/server.h"

namespace tavrelin::http::testing {

// Put writes body bytes from a test handler. A write fails only when the
// answer may carry no body or the client has gone, and the test sees either
// in the bytes it reads, so the error is not looked at here.
inline void Put(ResponseWriter& w, std::string_view data) { (void)w.Write(data); }

// TestServer listens on a port the system picks and serves until destroyed.
class TestServer {
 public:
  // `head_budget`, when not 0, is the server's budget of unfinished heads.
  explicit TestServer(Handler h, uint64_t head_budget = 0) : server_(":", std::move(h)) {
    if (head_budget != 0) server_.SetHeadBudget(head_budget);
    Error err = server_.Listen();
    EXPECT_FALSE(err) << err.text();
    thread_ = std::thread([this] { served_ = server_.Serve(); });
  }
  ~TestServer() {
    server_.Stop();
    thread_.join();
    EXPECT_FALSE(served_) << served_.text();
  }
  uint16_t port() const { return server_.Port(); }

 private:
  Server server_;
  std::thread thread_;
  Error served_;
};

// Client is one raw connection to 127.0.0.1.
class Client {
 public:
  explicit Client(uint16_t port) : sock_(io_) {
    boost::system::error_code ec;
    sock_.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
    EXPECT_FALSE(ec) << ec.message();
  }
  void Send(std::string_view data) {
    boost::system::error_code ec;
    boost::asio::write(sock_, boost::asio::buffer(data.data(), data.size()), ec);
  }
  // CloseWrite tells the server that no more requests follow.
  void CloseWrite() {
    boost::system::error_code ec;
    sock_.shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
  }
  // ReadAll reads until the server closes the connection.
  std::string ReadAll() {
    std::string out = std::move(pending_);
    pending_.clear();
    char buf[16384];
    for (;;) {
      boost::system::error_code ec;
      size_t n = sock_.read_some(boost::asio::buffer(buf), ec);
      out.append(buf, n);
      if (ec) return out;
    }
  }
  // ReadUntil reads until `marker` has arrived and returns everything up to
  // and including it ("" if the connection ended first).
  std::string ReadUntil(std::string_view marker) {
    char buf[16384];
    for (;;) {
      if (size_t at = pending_.find(marker); at != std::string::npos) {
        std::string out = pending_.substr(0, at + marker.size());
        pending_.erase(0, at + marker.size());
        return out;
      }
      boost::system::error_code ec;
      size_t n = sock_.read_some(boost::asio::buffer(buf), ec);
      pending_.append(buf, n);
      if (ec && n == 0) return "";
    }
  }
  boost::asio::ip::tcp::socket& socket() { return sock_; }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket sock_;
  std::string pending_;
};

// RoundTrip sends `request` on a new connection, ends the client's side and
// returns everything the server answered, with each Date value blanked.
inline std::string BlankDates(std::string s) {
  static const std::regex kDate("Date: [^\r]*\r\n");
  return std::regex_replace(s, kDate, "Date: X\r\n");
}

inline std::string RoundTrip(uint16_t port, std::string_view request) {
  Client c(port);
  c.Send(request);
  c.CloseWrite();
  return BlankDates(c.ReadAll());
}

}  // namespace tavrelin::http::testing
