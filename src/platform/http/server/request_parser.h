// RequestParser reads one request off a connection's bytes: the request
// line and fields go straight into a Request, the body is copied into the
// buffer that the reader offers, and trailer fields are checked and dropped.
// Beast's basic_parser does the framing; no Beast message is kept, so the
// only limits on a field are the server's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include <boost/beast/http/basic_parser.hpp>

#include "platform/http/handler.h"

namespace tavrelin::http {

class RequestParser : public boost::beast::http::basic_parser<true> {
 public:
  // Fields go into `req` (method, target, version, header). A field name or
  // value longer than `max_field` bytes, in the head or in a trailer, stops
  // the parse with error::header_limit.
  RequestParser(Request& req, size_t max_field) : req_(req), max_field_(max_field) {}

  // ReceiveInto offers `size` bytes at `data` for body bytes; the parse
  // stops with error::need_buffer once they are full. Received is how many
  // arrived since.
  void ReceiveInto(char* data, size_t size) {
    out_ = data;
    out_size_ = size;
    received_ = 0;
  }
  size_t Received() const { return received_; }

 private:
  void on_request_impl(boost::beast::http::verb, boost::beast::string_view method,
                       boost::beast::string_view target, int version,
                       boost::beast::error_code& ec) override;
  void on_response_impl(int, boost::beast::string_view, int, boost::beast::error_code& ec) override;
  void on_field_impl(boost::beast::http::field, boost::beast::string_view name,
                     boost::beast::string_view value, boost::beast::error_code& ec) override;
  void on_header_impl(boost::beast::error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>&,
                         boost::beast::error_code&) override {}
  size_t on_body_impl(boost::beast::string_view body, boost::beast::error_code& ec) override;
  void on_chunk_header_impl(std::uint64_t, boost::beast::string_view,
                            boost::beast::error_code&) override {}
  size_t on_chunk_body_impl(std::uint64_t, boost::beast::string_view body,
                            boost::beast::error_code& ec) override;
  void on_finish_impl(boost::beast::error_code&) override {}

  Request& req_;
  size_t max_field_;
  char* out_ = nullptr;
  size_t out_size_ = 0;
  size_t received_ = 0;
};

}  // namespace tavrelin::http
