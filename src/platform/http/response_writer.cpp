// ConnWriter (see response_writer.h).
#include "platform/http/response_writer.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <vector>

#include <boost/asio/write.hpp>

#include "platform/http/http_date.h"
#include "platform/http/request_target.h"
#include "platform/http/sniff.h"
#include "platform/http/socket_os.h"
#include "platform/log/log.h"

namespace tavrelin::http {

namespace asio = boost::asio;

namespace {

bool IsTokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool ValidFieldName(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); });
}

std::string StatusLine(int status) {
  std::string_view text = StatusText(status);
  std::string line = "HTTP/1.1 " + std::to_string(status) + " ";
  if (text.empty()) {
    line += "status code " + std::to_string(status);
  } else {
    line += text;
  }
  return line + "\r\n";
}

void AppendField(std::string* out, std::string_view name, std::string_view value) {
  out->append(name);
  out->append(": ");
  size_t start = out->size();
  out->append(value);
  // A line break inside a value would start a header of the client's choosing.
  for (size_t i = start; i < out->size(); ++i) {
    if ((*out)[i] == '\r' || (*out)[i] == '\n') (*out)[i] = ' ';
  }
  out->append("\r\n");
}

// AppendHeader writes the handler's fields sorted by name.
void AppendHeader(std::string* out, const Header& h) {
  std::vector<const Header::Entry*> entries;
  for (const auto& e : h.entries()) entries.push_back(&e);
  std::sort(entries.begin(), entries.end(),
            [](const Header::Entry* a, const Header::Entry* b) { return a->first < b->first; });
  for (const auto* e : entries) {
    if (!ValidFieldName(e->first)) continue;
    for (const auto& v : e->second) AppendField(out, e->first, v);
  }
}

bool RequestHasToken(const Request& r, std::string_view token) {
  for (const auto& v : r.header.Values("Connection")) {
    if (HasToken(v, token)) return true;
  }
  return false;
}

std::string Hex(uint64_t n) {
  char buf[20];
  auto res = std::to_chars(buf, buf + sizeof buf, n, 16);
  return std::string(buf, res.ptr);
}

}  // namespace

ConnWriter::ConnWriter(asio::ip::tcp::socket& sock, const Request& req, BodyReader& body)
    : sock_(sock), req_(req), body_(body), is_head_(req.method == "HEAD") {}

bool ConnWriter::BodyAllowed() const {
  return !(status_ >= 100 && status_ < 200) && status_ != 204 && status_ != 304;
}

void ConnWriter::WriteHeader(int status) {
  if (wrote_header_) {
    log::Print("http: superfluous response.WriteHeader call");
    return;
  }
  if (status >= 100 && status < 200 && status != 101) {
    // An informational answer goes out at once; the final status follows.
    if (!req_.ProtoAtLeast(1, 1)) return;
    std::string head = StatusLine(status);
    AppendHeader(&head, header_);
    head += "\r\n";
    asio::const_buffer b(head.data(), head.size());
    Send(&b, 1);
    return;
  }
  wrote_header_ = true;
  status_ = status;
  sent_ = header_;
  if (std::string cl = sent_.Get("Content-Length"); !cl.empty()) {
    uint64_t n = 0;
    auto res = std::from_chars(cl.data(), cl.data() + cl.size(), n);
    if (res.ec == std::errc() && res.ptr == cl.data() + cl.size()) {
      declared_ = n;
    } else {
      log::Print("http: invalid Content-Length of \"" + cl + "\"");
      sent_.Del("Content-Length");
    }
  }
}

std::string ConnWriter::Head(std::string_view more, bool final) {
  head_sent_ = true;
  // The client may be sending a body the handler did not want: read and drop
  // a little of it, or close rather than read on.
  if (body_.AwaitingContinue() || !body_.Discard(kDiscardLimit)) close_ = true;
  body_.NoMoreContinue();

  Header& h = sent_;
  bool body_ok = BodyAllowed();
  std::string content_length, content_type, connection, transfer_encoding;
  if (h.Has("Transfer-Encoding")) {
    if (HasToken(h.Get("Transfer-Encoding"), "chunked") && req_.ProtoAtLeast(1, 1) && body_ok &&
        !is_head_) {
      chunked_ = true;
      h.Del("Content-Length");
      declared_.reset();
    } else {
      h.Del("Transfer-Encoding");
    }
  }
  if (!body_ok) {
    h.Del("Content-Length");
    declared_.reset();
  }
  if (final && body_ok && !declared_ && !chunked_ && (!is_head_ || !held_.empty())) {
    content_length = std::to_string(held_.size());
  }
  if (!h.Has("Content-Type") && h.Get("Content-Encoding").empty() && body_ok &&
      held_.size() + more.size() > 0) {
    std::string sniff = held_.substr(0, 512);
    if (sniff.size() < 512) sniff.append(more.substr(0, 512 - sniff.size()));
    content_type = DetectContentType(sniff);
  }
  bool req11 = req_.ProtoAtLeast(1, 1);
  if (RequestHasToken(req_, "close")) close_ = true;
  if (!req11 && !RequestHasToken(req_, "keep-alive")) close_ = true;
  if (HasToken(h.Get("Connection"), "close")) close_ = true;
  bool length_known = declared_.has_value() || !content_length.empty();
  if (body_ok && !is_head_ && !length_known && !chunked_) {
    if (req11) {
      chunked_ = true;
      transfer_encoding = "chunked";
    } else {
      close_ = true;  // the end of the body is the end of the connection
    }
  }
  if (!req11 && !close_) connection = "keep-alive";
  if (close_ && req11 && !HasToken(h.Get("Connection"), "close")) {
    h.Del("Connection");
    connection = "close";
  }

  std::string head = StatusLine(status_);
  AppendHeader(&head, h);
  if (!h.Has("Date"))
    AppendField(&head, "Date", FormatHttpDate(static_cast<int64_t>(std::time(nullptr))));
  if (!content_length.empty()) AppendField(&head, "Content-Length", content_length);
  if (!content_type.empty()) AppendField(&head, "Content-Type", content_type);
  if (!connection.empty()) AppendField(&head, "Connection", connection);
  if (!transfer_encoding.empty()) AppendField(&head, "Transfer-Encoding", transfer_encoding);
  head += "\r\n";
  return head;
}

Error ConnWriter::Send(const asio::const_buffer* bufs, size_t n) {
  if (failed_) return failed_;
  boost::system::error_code ec;
  asio::write(sock_, std::vector<asio::const_buffer>(bufs, bufs + n), ec);
  if (ec) {
    failed_ = Error(ec.message());
    close_ = true;
  }
  return failed_;
}

Error ConnWriter::SendBody(std::string_view head, std::string_view data, bool last) {
  bool with_body = BodyAllowed() && !is_head_;
  size_t size = with_body ? held_.size() + data.size() : 0;
  std::string chunk_head = chunked_ && size > 0 ? Hex(size) + "\r\n" : "";
  asio::const_buffer bufs[6];
  size_t n = 0;
  if (!head.empty()) bufs[n++] = asio::buffer(head.data(), head.size());
  if (size > 0) {
    if (chunked_) bufs[n++] = asio::buffer(chunk_head.data(), chunk_head.size());
    if (!held_.empty()) bufs[n++] = asio::buffer(held_.data(), held_.size());
    if (!data.empty()) bufs[n++] = asio::buffer(data.data(), data.size());
    if (chunked_) bufs[n++] = asio::buffer("\r\n", 2);
  }
  if (last && chunked_ && with_body) bufs[n++] = asio::buffer("0\r\n\r\n", 5);
  Error err = n == 0 ? failed_ : Send(bufs, n);
  held_.clear();
  return err;
}

Error ConnWriter::Write(std::string_view data) {
  if (!wrote_header_) WriteHeader(200);
  if (failed_) return failed_;
  if (!BodyAllowed())
    return Error("http: request method or response status code does not allow body");
  written_ += data.size();
  if (declared_ && written_ > *declared_) {
    return Error("http: wrote more than the declared Content-Length");
  }
  if (data.empty()) return Error();
  if (held_.size() + data.size() <= kHoldBack) {
    if (held_.capacity() < kHoldBack) held_.reserve(kHoldBack);
    held_.append(data);
    return Error();
  }
  if (!head_sent_) return SendBody(Head(data, false), data, false);
  return SendBody({}, data, false);
}

Error ConnWriter::WriteFile(int fd, uint64_t offset, uint64_t length) {
  if (!wrote_header_) WriteHeader(200);
  if (failed_) return failed_;
  if (!BodyAllowed())
    return Error("http: request method or response status code does not allow body");
  written_ += length;
  if (declared_ && written_ > *declared_) {
    return Error("http: wrote more than the declared Content-Length");
  }
  if (length == 0) return Error();
  std::string head = head_sent_ ? std::string() : Head({}, false);
  if (Error err = SendBody(head, {}, false)) return err;
  if (is_head_) return Error();
  if (chunked_) {
    std::string chunk_head = Hex(length) + "\r\n";
    asio::const_buffer b(chunk_head.data(), chunk_head.size());
    if (Error err = Send(&b, 1)) return err;
  }
  if (Error err = SendFileRange(sock_, fd, offset, length)) {
    failed_ = err;
    close_ = true;
    return err;
  }
  if (chunked_) {
    asio::const_buffer b("\r\n", 2);
    return Send(&b, 1);
  }
  return Error();
}

bool ConnWriter::Finish() {
  if (!wrote_header_) WriteHeader(200);
  std::string head = head_sent_ ? std::string() : Head({}, true);
  SendBody(head, {}, true);
  // A body shorter than the declared length leaves the client waiting for
  // bytes that never come: only closing ends that.
  if (declared_ && written_ < *declared_ && BodyAllowed() && !is_head_) close_ = true;
  return !close_ && !failed_ && body_.Clean();
}

void WriteServerError(asio::ip::tcp::socket& sock, int status, std::string_view body) {
  std::string out = StatusLine(status);
  out += "Content-Type: text/plain; charset=utf-8\r\nConnection: close\r\n\r\n";
  out += body;
  boost::system::error_code ec;
  asio::write(sock, asio::buffer(out), ec);
}

}  // namespace tavrelin::http
