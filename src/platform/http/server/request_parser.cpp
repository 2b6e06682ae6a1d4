// RequestParser (see request_parser.h).
#include "platform/http/server/request_parser.h"

#include <algorithm>
#include <cstring>

#include <boost/beast/http/error.hpp>

namespace tavrelin::http {

namespace beast = boost::beast;

void RequestParser::on_request_impl(beast::http::verb, beast::string_view method,
                                    beast::string_view target, int version, beast::error_code&) {
  req_.method.assign(method.data(), method.size());
  req_.target.assign(target.data(), target.size());
  req_.proto_major = version / 10;
  req_.proto_minor = version % 10;
}

void RequestParser::on_response_impl(int, beast::string_view, int, beast::error_code& ec) {
  ec = beast::http::error::bad_method;  // never called for a request parser
}

void RequestParser::on_field_impl(beast::http::field, beast::string_view name,
                                  beast::string_view value, beast::error_code& ec) {
  if (name.size() > max_field_ || value.size() > max_field_) {
    ec = beast::http::error::header_limit;
    return;
  }
  // Trailer fields are read past: no handler sees them.
  if (is_header_done()) return;
  req_.header.Add(std::string_view(name.data(), name.size()),
                  std::string_view(value.data(), value.size()));
}

size_t RequestParser::on_body_impl(beast::string_view body, beast::error_code& ec) {
  size_t n = std::min(body.size(), out_size_ - received_);
  if (n > 0) std::memcpy(out_ + received_, body.data(), n);
  received_ += n;
  if (n < body.size()) ec = beast::http::error::need_buffer;
  return n;
}

size_t RequestParser::on_chunk_body_impl(std::uint64_t, beast::string_view body,
                                         beast::error_code& ec) {
  return on_body_impl(body, ec);
}

}  // namespace tavrelin::http
