// ConnWriter (see conn_writer.h).
#include "platform/http/server/conn_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <ctime>
#include <span>
#include <vector>

#include "platform/fs/read_at.h"
#include "platform/http/protocol/framing.h"
#include "platform/http/protocol/http_date.h"
#include "platform/http/protocol/request_target.h"
#include "platform/http/protocol/sniff.h"
#include "platform/log/log.h"

namespace tavrelin::http {

namespace asio = boost::asio;

namespace {

void AppendNumber(std::string* out, uint64_t n) {
  char buf[20];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  out->append(buf, res.ptr);
}

void AppendStatusLine(std::string* out, int status) {
  std::string_view text = StatusText(status);
  out->append("HTTP/1.1 ");
  AppendNumber(out, static_cast<uint64_t>(status));
  out->push_back(' ');
  if (text.empty()) {
    out->append("status code ");
    AppendNumber(out, static_cast<uint64_t>(status));
  } else {
    out->append(text);
  }
  out->append("\r\n");
}

std::string StatusLine(int status) {
  std::string line;
  AppendStatusLine(&line, status);
  return line;
}

// FieldSize is the length of the line "name: value\r\n".
size_t FieldSize(std::string_view name, std::string_view value) {
  return name.size() + value.size() + 4;
}

// PutField writes "name: value\r\n" at `p` (FieldSize bytes) and returns the
// end.
char* PutField(char* p, std::string_view name, std::string_view value) {
  std::memcpy(p, name.data(), name.size());
  p += name.size();
  *p++ = ':';
  *p++ = ' ';
  std::memcpy(p, value.data(), value.size());
  // A line break inside a value would start a header of the client's choosing.
  // Two whole-value searches cost less than a test of every byte.
  if (value.find('\r') != std::string_view::npos || value.find('\n') != std::string_view::npos) {
    std::replace_if(
        p, p + value.size(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  }
  p += value.size();
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

void AppendField(std::string* out, std::string_view name, std::string_view value) {
  size_t at = out->size();
  out->resize(at + FieldSize(name, value));
  PutField(out->data() + at, name, value);
}

// NameBefore orders field names bytewise, as std::string's operator< does.
// Names often share a first word ("Content-"): eight bytes are compared
// at a time, as big-endian numbers.
bool NameBefore(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) {
        x = __builtin_bswap64(x);
        y = __builtin_bswap64(y);
      }
      return x < y;
    }
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  return a.size() < b.size();
}

// Omit names the fields that the framing decided to leave out.
struct Omit {
  bool content_length = false;
  bool transfer_encoding = false;
  bool connection = false;
  bool Skips(std::string_view name) const {
    return (content_length && name == "Content-Length") ||
           (transfer_encoding && name == "Transfer-Encoding") ||
           (connection && name == "Connection");
  }
};

// AppendHeader writes the handler's fields sorted by name, the values of a
// name in the order they were added.
void AppendHeader(std::string* out, const Header& h, Omit omit = {}) {
  std::span<const Header::Field> all = h.fields();
  std::array<const Header::Field*, 32> few;
  std::vector<const Header::Field*> many;
  std::span<const Header::Field*> order;
  if (all.size() <= few.size()) {
    order = std::span<const Header::Field*>(few.data(), all.size());
  } else {
    many.resize(all.size());
    order = many;
  }
  size_t need = 0;
  size_t n = 0;
  for (const Header::Field& f : all) {
    if (!f.token || omit.Skips(h.Name(f))) continue;
    need += FieldSize(h.Name(f), h.Value(f));
    order[n++] = &f;
  }
  order = order.first(n);
  auto before = [&h](const Header::Field* a, const Header::Field* b) {
    return NameBefore(h.Name(*a), h.Name(*b));
  };
  if (n <= few.size()) {
    // An answer's handful of fields: an insertion sort, which keeps the
    // values of a name in order.
    for (size_t i = 1; i < n; ++i) {
      const Header::Field* f = order[i];
      size_t j = i;
      for (; j > 0 && before(f, order[j - 1]); --j) order[j] = order[j - 1];
      order[j] = f;
    }
  } else {
    std::stable_sort(order.begin(), order.end(), before);
  }
  size_t at = out->size();
  out->resize(at + need);
  char* p = out->data() + at;
  for (const Header::Field* f : order) p = PutField(p, h.Name(*f), h.Value(*f));
}

bool RequestHasToken(const Request& r, std::string_view token) {
  for (const Header::Field& f : r.header.fields()) {
    if (r.header.Name(f) == "Connection" && HasToken(r.header.Value(f), token)) return true;
  }
  return false;
}

// AppendDate writes the Date field for now; the text is made once a second.
// The cache is plain data: a thread-local object with a destructor corrupts
// the heap at thread exit with mingw-w64's emulated thread-local storage.
// Not inlined, as thread-locals must be (platform/http/handler.h).
__attribute__((noinline)) void AppendDate(std::string* out) {
  thread_local int64_t second = -1;
  thread_local char text[32];
  thread_local size_t size = 0;
  auto now = static_cast<int64_t>(std::time(nullptr));
  if (now != second) {
    size = FormatHttpDate(now).copy(text, sizeof text);
    second = now;
  }
  AppendField(out, "Date", std::string_view(text, size));
}

std::string Hex(uint64_t n) {
  char buf[20];
  auto res = std::to_chars(buf, buf + sizeof buf, n, 16);
  return std::string(buf, res.ptr);
}

}  // namespace

ConnWriter::ConnWriter(PeerIo& io, const Request& req, BodyReader& body, ReplyMemory& mem,
                       KeepAliveJudge& judge)
    : io_(io),
      req_(req),
      body_(body),
      judge_(judge),
      header_(mem.header),
      sent_(mem.sent),
      head_(mem.head),
      is_head_(req.method == "HEAD") {
  header_.Clear();
  sent_.Clear();
  head_.clear();
}

bool ConnWriter::BodyAllowed() const { return http::BodyAllowed(status_); }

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
    // A failed send is kept in failed_: every later write reports it and the
    // connection closes.
    (void)Send(&b, 1);
    return;
  }
  wrote_header_ = true;
  status_ = status;
  // The handler's map becomes the answer's; header() hands out a copy from
  // now on, if it is asked for one.
  std::swap(sent_, header_);
  header_.Clear();
  if (std::string_view cl = FirstValue(sent_, "Content-Length"); !cl.empty()) {
    declared_ = DeclaredLength(cl);
    if (!declared_) {
      log::Print("http: invalid Content-Length of \"" + std::string(cl) + "\"");
      bad_length_ = true;
    }
  }
}

Header& ConnWriter::header() {
  if (wrote_header_ && !header_copied_) {
    header_ = sent_;
    header_copied_ = true;
  }
  return header_;
}

void ConnWriter::GatherFacts() {
  keep_.request_11 = req_.ProtoAtLeast(1, 1);
  keep_.request_says_close = RequestHasToken(req_, "close");
  keep_.request_says_keep_alive = RequestHasToken(req_, "keep-alive");
  keep_.answer_says_close = HasToken(FirstValue(sent_, "Connection"), "close");
}

Framing ConnWriter::Settle(bool final) {
  FramingFacts facts;
  facts.status = status_;
  facts.head_request = is_head_;
  facts.request_11 = keep_.request_11;
  if (const Header::Field* te = FindField(sent_, "Transfer-Encoding")) {
    facts.answer_has_te = true;
    facts.answer_chunked = HasToken(sent_.Value(*te), "chunked");
  }
  facts.declared = declared_;
  facts.ended = final;
  facts.held = held_.size();
  Framing framing = DecideFraming(facts);
  chunked_ = framing.body == Framing::Body::kChunked;
  if (framing.omit_content_length) declared_.reset();
  keep_.body_until_close = framing.body == Framing::Body::kUntilClose;
  // A handler that ended short of its declared length leaves the client
  // waiting for bytes that never come: the connection closes (see Finish).
  if (final && declared_ && written_ < *declared_ && !is_head_) keep_.body_short = true;
  return framing;
}

std::string ConnWriter::ContentType(std::string_view more) const {
  if (FindField(sent_, "Content-Type") || !FirstValue(sent_, "Content-Encoding").empty() ||
      !BodyAllowed() || held_.size() + more.size() == 0) {
    return "";
  }
  std::string sniff = held_.substr(0, 512);
  if (sniff.size() < 512) sniff.append(more.substr(0, 512 - sniff.size()));
  return DetectContentType(sniff);
}

std::string_view ConnWriter::BeginAnswer(std::string_view more, bool final) {
  head_sent_ = true;
  GatherFacts();
  Framing framing = Settle(final);
  // The connection decides whether it goes on (and drops an unread body to
  // do so); a "100 Continue" must not follow the head.
  bool keep_alive = judge_.BeforeHead(keep_);
  body_.NoMoreContinue();
  return Head(framing, keep_alive, more);
}

std::string_view ConnWriter::Head(const Framing& framing, bool keep_alive, std::string_view more) {
  std::string_view connection =
      ConnectionField(keep_.request_11, keep_alive, keep_.answer_says_close);
  Omit omit;
  omit.content_length = bad_length_ || framing.omit_content_length;
  omit.transfer_encoding = framing.omit_transfer_encoding;
  omit.connection = connection == "close";
  std::string content_type = ContentType(more);

  std::string& head = head_;
  head.clear();
  // A file's usual head, and a small file after it, fit without growing.
  if (head.capacity() < kFirstHead) head.reserve(kFirstHead);
  AppendStatusLine(&head, status_);
  AppendHeader(&head, sent_, omit);
  if (!FindField(sent_, "Date")) AppendDate(&head);
  if (framing.add_length) {
    char text[20];
    auto res = std::to_chars(text, text + sizeof text, *framing.add_length);
    AppendField(&head, "Content-Length", std::string_view(text, res.ptr));
  }
  if (!content_type.empty()) AppendField(&head, "Content-Type", content_type);
  if (!connection.empty()) AppendField(&head, "Connection", connection);
  if (framing.add_chunked) AppendField(&head, "Transfer-Encoding", "chunked");
  head += "\r\n";
  return head;
}

Error ConnWriter::Failed(Error err) {
  failed_ = std::move(err);
  keep_.send_failed = true;
  return failed_;
}

Error ConnWriter::Send(const asio::const_buffer* bufs, size_t n, bool more) {
  if (failed_) return failed_;
  boost::system::error_code ec;
  io_.Write(std::span<const asio::const_buffer>(bufs, n), ec, more);
  if (ec) return Failed(Error(ec.message()));
  return Error();
}

Error ConnWriter::SendBody(std::string_view head, std::string_view data, bool last, bool more) {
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
  Error err = n == 0 ? failed_ : Send(bufs, n, more);
  held_.clear();
  return err;
}

Error ConnWriter::Write(std::string_view data) {
  if (!wrote_header_) WriteHeader(200);
  if (failed_) return failed_;
  if (!BodyAllowed()) return Error(kBodyNotAllowed);
  // Bytes past the declared length are refused whole and not counted, so
  // that Finish sees how much of the body really went out.
  if (declared_ && written_ + data.size() > *declared_) {
    return Error(kPastDeclaredLength);
  }
  written_ += data.size();
  if (data.empty()) return Error();
  if (held_.size() + data.size() <= kHoldBack) {
    held_.append(data);
    return Error();
  }
  if (!head_sent_) return SendBody(BeginAnswer(data, false), data, false);
  return SendBody({}, data, false);
}

bool ConnWriter::SendSmallFile(std::string_view head, int fd, uint64_t offset, uint64_t length,
                               Error* err) {
  // Read in after the head, in the head's own memory.
  size_t head_size = head.size();
  head_.resize(head_size + static_cast<size_t>(length));
  if (!fs::ReadFileAt(fd, offset, head_.data() + head_size, static_cast<size_t>(length))) {
    head_.resize(head_size);
    return false;
  }
  head = std::string_view(head_.data(), head_size);
  std::string_view data(head_.data() + head_size, static_cast<size_t>(length));
  // Bytes held back go first, in a chunk of their own.
  if (!held_.empty()) {
    if ((*err = SendBody(head, {}, false, true))) return true;
    head = {};
  }
  *err = SendBody(head, data, false);
  return true;
}

Error ConnWriter::WriteFile(int fd, uint64_t offset, uint64_t length) {
  if (!wrote_header_) WriteHeader(200);
  if (failed_) return failed_;
  if (!BodyAllowed()) return Error(kBodyNotAllowed);
  if (declared_ && written_ + length > *declared_) {
    return Error(kPastDeclaredLength);
  }
  written_ += length;
  if (length == 0) return Error();
  std::string_view head = head_sent_ ? std::string_view() : BeginAnswer({}, false);
  // A small region goes out copied, in one send with the head: cheaper than
  // a second call that moves the file.
  Error err;
  if (length <= kCopiedFile && !is_head_ && SendSmallFile(head, fd, offset, length, &err)) {
    return err;
  }
  if (Error e = SendBody(head, {}, false, !is_head_)) return e;
  if (is_head_) return Error();
  std::string chunk_head = Hex(length) + "\r\n";
  if (chunked_) {
    asio::const_buffer b(chunk_head.data(), chunk_head.size());
    if (Error e = Send(&b, 1, true)) return e;
  }
  if (Error e = io_.SendFile(fd, offset, length)) return Failed(e);
  if (!chunked_) return Error();
  asio::const_buffer b("\r\n", 2);
  return Send(&b, 1);
}

const KeepAliveFacts& ConnWriter::Finish() {
  if (!wrote_header_) WriteHeader(200);
  std::string_view head = head_sent_ ? std::string_view() : BeginAnswer({}, true);
  if (SendBody(head, {}, true)) keep_.send_failed = true;
  // A body shorter than the declared length leaves the client waiting for
  // bytes that never come: only closing ends that.
  if (declared_ && written_ < *declared_ && BodyAllowed() && !is_head_) keep_.body_short = true;
  if (failed_) keep_.send_failed = true;
  keep_.request_body_broken = !body_.Clean();
  return keep_;
}

std::string ServerError(int status, std::string_view body) {
  std::string out = StatusLine(status);
  out += "Content-Type: text/plain; charset=utf-8\r\nConnection: close\r\n";
  AppendDate(&out);
  out += "\r\n";
  out += body;
  return out;
}

void WriteServerError(PeerIo& io, int status, std::string_view body) {
  std::string out = ServerError(status, body);
  boost::system::error_code ec;
  io.Write(asio::buffer(out), ec);
}

}  // namespace tavrelin::http
