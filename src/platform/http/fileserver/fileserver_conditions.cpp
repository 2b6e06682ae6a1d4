// Conditional requests of the file responder: Last-Modified, the checks of
// RFC 9110 section 13.2.2 against the modification time (there is no entity
// tag of the file's own, so only "*" or a tag set by the caller matches) and
// the 304 and error answers.
#include "platform/http/fileserver/fileserver_internal.h"
#include "platform/http/protocol/http_date.h"
#include "platform/strings/ascii.h"

namespace tavrelin::http::fileserver {
namespace {

// ScanETag reads one entity tag ("x" or W/"x") at the start of `s`; it
// returns "" when there is none, and leaves what follows in `*rest`.
std::string_view ScanETag(std::string_view s, std::string_view* rest) {
  s = strings::Trim(s);
  size_t start = s.substr(0, 2) == "W/" ? 2 : 0;
  if (s.size() - start < 2 || s[start] != '"') return {};
  for (size_t i = start + 1; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == '"') {
      *rest = s.substr(i + 1);
      return s.substr(0, i + 1);
    }
    if (!(c == 0x21 || (c >= 0x23 && c <= 0x7e) || c >= 0x80)) return {};
  }
  return {};
}

bool StrongMatch(std::string_view a, std::string_view b) {
  return a == b && !a.empty() && a[0] == '"';
}

bool WeakMatch(std::string_view a, std::string_view b) {
  if (a.substr(0, 2) == "W/") a.remove_prefix(2);
  if (b.substr(0, 2) == "W/") b.remove_prefix(2);
  return a == b;
}

// MatchesList walks a comma-separated list of tags: true at "*" or at a tag
// that `match`es `etag`; false at the end or at anything unreadable.
template <typename Match>
bool MatchesList(std::string_view list, std::string_view etag, Match match) {
  while (true) {
    list = strings::Trim(list);
    if (list.empty()) return false;
    if (list[0] == ',') {
      list.remove_prefix(1);
      continue;
    }
    if (list[0] == '*') return true;
    std::string_view rest;
    std::string_view tag = ScanETag(list, &rest);
    if (tag.empty()) return false;
    if (match(tag, etag)) return true;
    list = rest;
  }
}

bool IsGetOrHead(const Request& r) { return r.method == "GET" || r.method == "HEAD"; }

Cond CheckIfMatch(ResponseWriter& w, const Request& r) {
  std::string_view im = FirstValue(r.header, "If-Match");
  if (im.empty()) return Cond::kNone;
  std::string_view etag = FirstValue(w.header(), "Etag");
  return MatchesList(im, etag, StrongMatch) ? Cond::kTrue : Cond::kFalse;
}

Cond CheckIfNoneMatch(ResponseWriter& w, const Request& r) {
  std::string_view inm = FirstValue(r.header, "If-None-Match");
  if (inm.empty()) return Cond::kNone;
  std::string_view etag = FirstValue(w.header(), "Etag");
  return MatchesList(inm, etag, WeakMatch) ? Cond::kFalse : Cond::kTrue;
}

Cond CheckIfUnmodifiedSince(const Request& r, const fs::Entry& e) {
  std::string_view ius = FirstValue(r.header, "If-Unmodified-Since");
  int64_t t;
  if (ius.empty() || IsZeroTime(e) || !ParseHttpDate(ius, &t)) return Cond::kNone;
  return e.mtime_sec <= t ? Cond::kTrue : Cond::kFalse;
}

Cond CheckIfRange(ResponseWriter& w, const Request& r, const fs::Entry& e) {
  if (!IsGetOrHead(r)) return Cond::kNone;
  std::string_view ir = FirstValue(r.header, "If-Range");
  if (ir.empty()) return Cond::kNone;
  std::string_view rest;
  std::string_view tag = ScanETag(ir, &rest);
  if (!tag.empty()) {
    return StrongMatch(tag, FirstValue(w.header(), "Etag")) ? Cond::kTrue : Cond::kFalse;
  }
  int64_t t;
  if (!e.has_mtime || !ParseHttpDate(ir, &t)) return Cond::kFalse;
  return t == e.mtime_sec ? Cond::kTrue : Cond::kFalse;
}

}  // namespace

void ServeError(ResponseWriter& w, std::string_view message, int status) {
  Header& h = w.header();
  for (std::string_view name : {"Cache-Control", "Content-Encoding", "Etag", "Last-Modified"}) {
    h.Del(name);
  }
  ErrorResponse(w, message, status);
}

void WriteNotModified(ResponseWriter& w) {
  Header& h = w.header();
  h.Del("Content-Type");
  h.Del("Content-Length");
  h.Del("Content-Encoding");
  if (!FirstValue(h, "Etag").empty()) h.Del("Last-Modified");
  w.WriteHeader(304);
}

bool IsZeroTime(const fs::Entry& e) { return !e.has_mtime || e.mtime_sec == 0; }

// SetLastModified keeps the text of the last time it formatted: the same
// few files are asked for again and again. The cache is plain data, as a
// thread-local object with a destructor is unsafe with mingw-w64. It neither
// reads nor writes, and is not inlined into what does (thread-locals: see
// platform/http/handler.h).
__attribute__((noinline)) void SetLastModified(ResponseWriter& w, const fs::Entry& e) {
  if (IsZeroTime(e)) return;
  thread_local bool cached = false;
  thread_local int64_t cached_sec = 0;
  thread_local char text[40];
  thread_local size_t size = 0;
  if (!cached || cached_sec != e.mtime_sec) {
    std::string formatted = FormatHttpDate(e.mtime_sec);
    if (formatted.size() > sizeof text) {
      w.header().Set("Last-Modified", formatted);
      return;
    }
    size = formatted.copy(text, sizeof text);
    cached_sec = e.mtime_sec;
    cached = true;
  }
  w.header().Set("Last-Modified", std::string_view(text, size));
}

Cond CheckIfModifiedSince(const Request& r, const fs::Entry& e) {
  if (!IsGetOrHead(r)) return Cond::kNone;
  std::string_view ims = FirstValue(r.header, "If-Modified-Since");
  int64_t t;
  if (ims.empty() || IsZeroTime(e) || !ParseHttpDate(ims, &t)) return Cond::kNone;
  return e.mtime_sec <= t ? Cond::kFalse : Cond::kTrue;
}

bool CheckPreconditions(ResponseWriter& w, const Request& r, const fs::Entry& e,
                        std::string* range) {
  Cond c = CheckIfMatch(w, r);
  if (c == Cond::kNone) c = CheckIfUnmodifiedSince(r, e);
  if (c == Cond::kFalse) {
    w.WriteHeader(412);
    return true;
  }
  switch (CheckIfNoneMatch(w, r)) {
    case Cond::kFalse:
      if (IsGetOrHead(r)) {
        WriteNotModified(w);
      } else {
        w.WriteHeader(412);
      }
      return true;
    case Cond::kNone:
      if (CheckIfModifiedSince(r, e) == Cond::kFalse) {
        WriteNotModified(w);
        return true;
      }
      break;
    case Cond::kTrue:
      break;
  }
  *range = std::string(FirstValue(r.header, "Range"));
  if (!range->empty() && CheckIfRange(w, r, e) == Cond::kFalse) range->clear();
  return false;
}

}  // namespace tavrelin::http::fileserver
