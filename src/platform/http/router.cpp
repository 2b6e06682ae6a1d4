// Router: path routing with subtree and exact patterns (see router.h).
//
// For each request, before any handler runs:
//  1. the target "*" is answered 400 with an empty body (and
//     "Connection: close" from HTTP/1.1 on);
//  2. the escaped path is put into canonical form (leading "/", no repeated
//     slashes, "." and ".." resolved, trailing slash kept); CONNECT keeps its
//     path as sent;
//  3. a subtree's root without its slash ("/static" for "/static/") is
//     redirected 301 to the subtree, query kept;
//  4. a path that is not in canonical form is redirected 301 to the canonical
//     one, query kept (not for CONNECT);
//  5. otherwise the handler of the longest matching pattern runs with the
//     request unchanged; segments are compared after percent-decoding.
#include "platform/http/router.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/path.h"

namespace tavrelin::http {
namespace {

// IsCanonicalPath tells whether the escaped URL path `p` is in canonical
// form already: it begins with "/", and no segment is empty (but the one
// after a trailing slash), "." or "..".
bool IsCanonicalPath(std::string_view p) {
  if (p.empty() || p.front() != '/') return false;
  size_t i = 1;
  for (;;) {
    size_t j = p.find('/', i);
    size_t end = j == std::string_view::npos ? p.size() : j;
    std::string_view seg = p.substr(i, end - i);
    if (seg == "." || seg == "..") return false;
    if (j == std::string_view::npos) return true;
    if (seg.empty()) return false;
    i = j + 1;
  }
}

// CanonicalPath returns the canonical form of the escaped URL path `p`.
std::string CanonicalPath(std::string_view p) {
  if (p.empty()) return "/";
  std::string rooted;
  if (p.front() != '/') {
    rooted = "/";
    rooted.append(p);
    p = rooted;
  }
  std::string clean = CleanPath(p);
  if (p.back() == '/' && clean != "/") clean.push_back('/');
  return clean;
}

// SplitSegments splits a pattern that begins with "/" into its segments
// ("/a/b/" -> "a", "b", ""). A pattern not beginning with "/" has none.
std::vector<std::string> SplitSegments(std::string_view p) {
  std::vector<std::string> segs;
  if (p.empty() || p.front() != '/') return segs;
  size_t i = 1;
  while (true) {
    size_t j = p.find('/', i);
    segs.emplace_back(p.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
  return segs;
}

// SegmentWalk hands out the segments of a path that begins with "/" one by
// one, each percent-decoded where it holds valid escapes ("/a/b%2Fc/" ->
// "a", "b/c", "").
class SegmentWalk {
 public:
  explicit SegmentWalk(std::string_view path) : rest_(path.substr(1)) {}

  // Next sets *seg to the next segment; false when none is left. The
  // segment lasts until the next call.
  bool Next(std::string_view* seg) {
    if (done_) return false;
    size_t j = rest_.find('/');
    std::string_view raw = rest_.substr(0, j);
    if (j == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(j + 1);
    }
    *seg = raw.find('%') != std::string_view::npos && PercentDecode(raw, &decoded_)
               ? std::string_view(decoded_)
               : raw;
    return true;
  }

 private:
  std::string_view rest_;
  std::string decoded_;
  bool done_ = false;
};

// Match is how a path's segments stand to a pattern's.
enum class Match { kNone, kEqual, kLonger };

// MatchSegments compares the path's segments, decoded, with the pattern's.
Match MatchSegments(std::string_view path, const std::vector<std::string>& pattern) {
  if (path.empty() || path.front() != '/') return Match::kNone;
  SegmentWalk walk(path);
  std::string_view seg;
  for (const std::string& want : pattern) {
    if (!walk.Next(&seg) || seg != want) return Match::kNone;
  }
  return walk.Next(&seg) ? Match::kLonger : Match::kEqual;
}

bool IsSubtree(std::string_view pattern) { return !pattern.empty() && pattern.back() == '/'; }

// MatchPlain is MatchSegments for a path without escapes and a pattern that
// begins with "/": segment by segment is then byte by byte ("/a/b" holds
// the segments of "/a/" and some more).
Match MatchPlain(std::string_view path, std::string_view pattern) {
  if (IsSubtree(pattern)) {
    if (path.starts_with(pattern)) return Match::kLonger;
    pattern.remove_suffix(1);
  }
  return path == pattern ? Match::kEqual : Match::kNone;
}

// WithQuery appends "?" and the raw query to `location` when the request
// carried a non-empty query.
std::string WithQuery(std::string location, const Request& r) {
  if (!r.raw_query.empty()) {
    location.push_back('?');
    location.append(r.raw_query);
  }
  return location;
}

}  // namespace

void Router::Handle(std::string pattern, Handler handler) {
  for (Route& route : routes_) {
    if (route.pattern == pattern) {
      route.handler = std::move(handler);
      return;
    }
  }
  std::vector<std::string> segments = SplitSegments(pattern);
  if (IsSubtree(pattern) && !segments.empty()) segments.pop_back();
  routes_.push_back(Route{std::move(pattern), std::move(handler), std::move(segments)});
}

void Router::Serve(ResponseWriter& w, Request& r) const {
  if (r.target == "*") {
    if (r.ProtoAtLeast(1, 1)) {
      w.header().Set("Connection", "close");
      w.CloseAfterReply();
    }
    w.WriteHeader(400);
    return;
  }

  const bool is_connect = r.method == "CONNECT";
  std::string cleaned;
  if (!is_connect && !IsCanonicalPath(r.raw_path)) cleaned = CanonicalPath(r.raw_path);
  const std::string_view path = is_connect || cleaned.empty() ? r.raw_path : cleaned;

  // Find the exact pattern equal to the path, or else the longest subtree
  // pattern that is a prefix of it. Patterns are literal (not escaped).
  const Route* exact = nullptr;
  const Route* subtree = nullptr;
  size_t subtree_len = 0;
  bool root_of_subtree = false;  // path + "/" is a registered subtree
  const bool plain =
      !path.empty() && path.front() == '/' && path.find('%') == std::string_view::npos;
  for (const Route& route : routes_) {
    const std::vector<std::string>& pat = route.segments;
    Match m = plain && route.pattern.starts_with('/') ? MatchPlain(path, route.pattern)
                                                      : MatchSegments(path, pat);
    if (m == Match::kNone) continue;
    if (IsSubtree(route.pattern)) {
      if (m == Match::kLonger) {
        if (subtree == nullptr || pat.size() >= subtree_len) {
          subtree = &route;
          subtree_len = pat.size();
        }
      } else if (!pat.empty()) {
        root_of_subtree = true;
      }
    } else if (!pat.empty() && m == Match::kEqual) {
      exact = &route;
    }
  }

  if (exact == nullptr && root_of_subtree) {
    Redirect(w, WithQuery(std::string(path) + "/", r), 301);
    return;
  }
  if (!is_connect && path != r.raw_path) {
    Redirect(w, WithQuery(std::string(path), r), 301);
    return;
  }
  const Route* route = exact != nullptr ? exact : subtree;
  if (route == nullptr) {
    ErrorResponse(w, "404 page not found", 404);
    return;
  }
  route->handler(w, r);
}

}  // namespace tavrelin::http
