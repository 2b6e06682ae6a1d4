// The file responder's answer with a regular file: Last-Modified, the
// preconditions, the content type (type table, else sniffing the first 512
// bytes) and whole-file, single-range or multipart/byteranges bodies, all
// sent with WriteFile.
#include <random>
#include <vector>

#include "platform/http/fileserver_internal.h"
#include "platform/http/http_range.h"
#include "platform/http/mime_types.h"
#include "platform/http/sniff.h"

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
std::string RandomBoundary() {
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

}  // namespace

void ServeContent(ResponseWriter& w, const Request& r, fs::Env& env, std::string_view name,
                  fs::Entry& file) {
  SetLastModified(w, file);
  std::string range_header;
  if (CheckPreconditions(w, r, file, &range_header)) return;

  int status = 200;
  // ctype is the table's text (which lives on) or, when set by the caller
  // or sniffed, a copy held in ctype_text.
  std::string ctype_text;
  std::string_view ctype;
  if (FindField(w.header(), "Content-Type") != nullptr) {
    ctype_text = std::string(FirstValue(w.header(), "Content-Type"));
    ctype = ctype_text;
  } else {
    ctype = TypeByExtension(Extension(name));
    if (ctype.empty()) {
      char buf[kSniffLen];
      // A file that cannot be read sniffs as what was read of it (perhaps
      // nothing); sending it then fails alike and ends the answer early.
      size_t n = 0;
      fs::OsError readErr = env.Read(file, buf, sizeof buf, &n);
      (void)readErr;
      ctype_text = DetectContentType(std::string_view(buf, n));
      ctype = ctype_text;
      if (!env.SeekStart(file)) {
        ServeError(w, "seeker can't seek", 500);
        return;
      }
    }
    w.header().Set("Content-Type", ctype);
  }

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

  int64_t send_size = size;
  std::vector<std::string> part_heads;
  std::string boundary;
  if (rs.ranges.size() == 1) {
    status = 206;
    send_size = rs.ranges[0].length;
    w.header().Set("Content-Range", rs.ranges[0].ContentRange(size));
  } else if (rs.ranges.size() > 1) {
    status = 206;
    boundary = RandomBoundary();
    send_size = 0;
    for (size_t i = 0; i < rs.ranges.size(); ++i) {
      std::string head = i == 0 ? "--" : "\r\n--";
      head +=
          boundary + "\r\nContent-Range: " + rs.ranges[i].ContentRange(size) + "\r\nContent-Type: ";
      head.append(ctype);
      head += "\r\n\r\n";
      send_size += static_cast<int64_t>(head.size()) + rs.ranges[i].length;
      part_heads.push_back(std::move(head));
    }
    send_size += static_cast<int64_t>(boundary.size()) + 8;  // "\r\n--" boundary "--\r\n"
    w.header().Set("Content-Type", "multipart/byteranges; boundary=" + boundary);
  }

  w.header().Set("Accept-Ranges", "bytes");
  if (send_size != size || FirstValue(w.header(), "Content-Encoding").empty()) {
    w.header().Set("Content-Length", std::to_string(send_size));
  }
  w.WriteHeader(status);
  if (r.method == "HEAD") return;

  // A failure while sending (the peer left, the file shrank) ends the answer
  // early; the status already went out, so there is nothing more to say, and
  // the writer closes the connection itself. Such errors are dropped here.
  if (part_heads.empty()) {
    uint64_t offset = rs.ranges.empty() ? 0 : static_cast<uint64_t>(rs.ranges[0].start);
    if (send_size > 0) (void)w.WriteFile(file.fd, offset, static_cast<uint64_t>(send_size));
    return;
  }
  for (size_t i = 0; i < rs.ranges.size(); ++i) {
    if (w.Write(part_heads[i])) return;
    if (w.WriteFile(file.fd, static_cast<uint64_t>(rs.ranges[i].start),
                    static_cast<uint64_t>(rs.ranges[i].length))) {
      return;
    }
  }
  (void)w.Write("\r\n--" + boundary + "--\r\n");  // the last write: see above
}

}  // namespace tavrelin::http::fileserver
