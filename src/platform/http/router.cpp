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

// SplitSegments splits a path that begins with "/" into its segments, each
// percent-decoded where it holds valid escapes ("/a/b%2Fc/" -> "a", "b/c",
// ""). A path not beginning with "/" has no segments (and matches nothing).
std::vector<std::string> SplitSegments(std::string_view p, bool decode) {
  std::vector<std::string> segs;
  if (p.empty() || p.front() != '/') return segs;
  size_t i = 1;
  while (true) {
    size_t j = p.find('/', i);
    std::string_view seg =
        p.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
    std::string decoded;
    if (decode && seg.find('%') != std::string_view::npos && PercentDecode(seg, &decoded)) {
      segs.push_back(std::move(decoded));
    } else {
      segs.emplace_back(seg);
    }
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
  return segs;
}

bool IsSubtree(std::string_view pattern) { return !pattern.empty() && pattern.back() == '/'; }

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
  std::vector<std::string> segments = SplitSegments(pattern, false);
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
  const std::string path = is_connect ? r.raw_path : CanonicalPath(r.raw_path);
  const std::vector<std::string> segs = SplitSegments(path, true);

  // Find the exact pattern equal to the path, or else the longest subtree
  // pattern that is a prefix of it. Patterns are literal (not escaped).
  const Route* exact = nullptr;
  const Route* subtree = nullptr;
  size_t subtree_len = 0;
  bool root_of_subtree = false;  // path + "/" is a registered subtree
  for (const Route& route : routes_) {
    const std::vector<std::string>& pat = route.segments;
    if (IsSubtree(route.pattern)) {
      if (segs.size() > pat.size() && std::equal(pat.begin(), pat.end(), segs.begin())) {
        if (subtree == nullptr || pat.size() >= subtree_len) {
          subtree = &route;
          subtree_len = pat.size();
        }
      } else if (segs == pat && !segs.empty()) {
        root_of_subtree = true;
      }
    } else if (!pat.empty() && segs == pat) {
      exact = &route;
    }
  }

  if (exact == nullptr && root_of_subtree) {
    Redirect(w, WithQuery(path + "/", r), 301);
    return;
  }
  if (!is_connect && path != r.raw_path) {
    Redirect(w, WithQuery(path, r), 301);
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
