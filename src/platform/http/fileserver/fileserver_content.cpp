// The file responder's answer with a regular file: Last-Modified, the
// preconditions, the content type (type table, else sniffing the first 512
// bytes) and whole-file, single-range or multipart/byteranges bodies, sent
// with WriteFile, or from memory for a file whose bytes the system keeps.
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/http/fileserver/fileserver_internal.h"
#include "platform/http/fileserver/http_range.h"
#include "platform/http/fileserver/mime_types.h"
#include "platform/http/protocol/sniff.h"

namespace tavrelin::http::fileserver {
namespace {

constexpr size_t kSniffLen = 512;

// Extension is the part of `name` from its last dot, "" without one.
std::string_view Extension(std::string_view name) {
  for (size_t i = name.size(); i > 0; --i) {
    char c = name[i - 1];
    if (c == '.') return name.substr(i - 1);
    if (c == '/' || c == '\\') break;
  }
  return {};
}

// RandomBoundary is 60 hexadecimal digits, as a multipart writer would pick.
// Each thread has its generator; not inlined into the code that writes
// (thread-locals: see platform/http/handler.h).
__attribute__((noinline)) std::string RandomBoundary() {
  thread_local std::mt19937_64 gen{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(60);
  while (out.size() < 60) {
    uint64_t v = gen();
    for (int i = 0; i < 16 && out.size() < 60; ++i, v >>= 4) out.push_back(kHex[v & 15]);
  }
  return out;
}

// ChooseContentType sets "Content-Type" unless the caller did: the type
// table's entry for the extension, else what the first bytes sniff as, the
// file being rewound after. `*ctype` is the type: the table's text (which
// lives on) or a copy in `*storage`. False when it has answered the request
// with an error instead.
bool ChooseContentType(ResponseWriter& w, fs::Env& env, std::string_view name, fs::Entry& file,
                       std::string* storage, std::string_view* ctype) {
  if (FindField(w.header(), "Content-Type") != nullptr) {
    *storage = std::string(FirstValue(w.header(), "Content-Type"));
    *ctype = *storage;
    return true;
  }
  *ctype = TypeByExtension(Extension(name));
  if (ctype->empty()) {
    char buf[kSniffLen];
    size_t n = 0;
    // A file whose first bytes cannot be read is answered like one that
    // cannot be examined: nothing of it has gone out yet.
    if (env.Read(file, buf, sizeof buf, &n)) {
      ServeError(w, "500 Internal Server Error", 500);
      return false;
    }
    *storage = DetectContentType(std::string_view(buf, n));
    *ctype = *storage;
    // The file is sent from its first byte, so it must go back there after
    // sniffing. A regular file always can; a named pipe in the directory
    // cannot, and is refused rather than sent without the bytes sniffed.
    if (!env.SeekStart(file)) {
      ServeError(w, "seeker can't seek", 500);
      return false;
    }
  }
  w.header().Set("Content-Type", *ctype);
  return true;
}

// Body is what goes after the head: the whole file, one range, or the parts
// of a multipart/byteranges answer, with its length and status.
struct Body {
  int status = 200;
  int64_t size = 0;
  std::vector<HttpRange> ranges;  // none: the whole file
  std::vector<std::string> part_heads;
  std::string boundary;
};

// PlanBody fills `body` for the ranges to send of a file of `size` bytes and
// sets the headers that they call for.
void PlanBody(ResponseWriter& w, std::vector<HttpRange> ranges, int64_t size,
              std::string_view ctype, Body* body) {
  body->size = size;
  body->ranges = std::move(ranges);
  if (body->ranges.size() == 1) {
    body->status = 206;
    body->size = body->ranges[0].length;
    w.header().Set("Content-Range", body->ranges[0].ContentRange(size));
  } else if (body->ranges.size() > 1) {
    body->status = 206;
    body->boundary = RandomBoundary();
    body->size = 0;
    for (size_t i = 0; i < body->ranges.size(); ++i) {
      std::string head = i == 0 ? "--" : "\r\n--";
      head += body->boundary + "\r\nContent-Range: " + body->ranges[i].ContentRange(size) +
              "\r\nContent-Type: ";
      head.append(ctype);
      head += "\r\n\r\n";
      body->size += static_cast<int64_t>(head.size()) + body->ranges[i].length;
      body->part_heads.push_back(std::move(head));
    }
    body->size += static_cast<int64_t>(body->boundary.size()) + 8;  // "\r\n--" boundary "--\r\n"
    w.header().Set("Content-Type", "multipart/byteranges; boundary=" + body->boundary);
  }
}

// SendRegion sends `length` bytes of the file from `offset`: from memory
// when the system keeps the file's bytes, else from the file.
Error SendRegion(ResponseWriter& w, const fs::Entry& file, uint64_t offset, uint64_t length) {
  if (file.contents && offset + length <= file.contents->size()) {
    return w.Write(std::string_view(*file.contents).substr(offset, length));
  }
  return w.WriteFile(file.fd, offset, length);
}

// SendBody writes the planned body. A failure while sending (the peer left,
// the file shrank) ends the answer early; the status already went out, so
// there is nothing more to say, and the writer closes the connection
// itself. Such errors are dropped here.
void SendBody(ResponseWriter& w, const fs::Entry& file, const Body& body) {
  if (body.part_heads.empty()) {
    uint64_t offset = body.ranges.empty() ? 0 : static_cast<uint64_t>(body.ranges[0].start);
    if (body.size > 0) (void)SendRegion(w, file, offset, static_cast<uint64_t>(body.size));
    return;
  }
  for (size_t i = 0; i < body.ranges.size(); ++i) {
    if (w.Write(body.part_heads[i])) return;
    if (SendRegion(w, file, static_cast<uint64_t>(body.ranges[i].start),
                   static_cast<uint64_t>(body.ranges[i].length))) {
      return;
    }
  }
  (void)w.Write("\r\n--" + body.boundary + "--\r\n");  // the last write: see above
}

}  // namespace

void ServeContent(ResponseWriter& w, const Request& r, fs::Env& env, std::string_view name,
                  fs::Entry& file) {
  SetLastModified(w, file);
  std::string range_header;
  if (CheckPreconditions(w, r, file, &range_header)) return;

  std::string ctype_text;
  std::string_view ctype;
  if (!ChooseContentType(w, env, name, file, &ctype_text, &ctype)) return;

  const int64_t size = file.size;
  RangeSet rs = ParseRange(range_header, size);
  if (rs.err) {
    // An empty file overlaps no range at all, so it answers every range
    // request this way too.
    if (rs.no_overlap) w.header().Set("Content-Range", "bytes */" + std::to_string(size));
    ServeError(w, rs.err.text(), 416);
    return;
  }
  // Ranges that add up to more than the file are ignored: such a request is
  // a mistake or an attempt to make the answer large.
  if (SumRangeLengths(rs.ranges) > size) rs.ranges.clear();

  Body body;
  PlanBody(w, std::move(rs.ranges), size, ctype, &body);
  w.header().Set("Accept-Ranges", "bytes");
  if (body.size != size || FirstValue(w.header(), "Content-Encoding").empty()) {
    w.header().Set("Content-Length", std::to_string(body.size));
  }
  w.WriteHeader(body.status);
  if (r.method == "HEAD") return;
  SendBody(w, file, body);
}

}  // namespace tavrelin::http::fileserver
