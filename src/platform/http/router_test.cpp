// Tests of Router: canonical-path and subtree-root redirects, the "*"
// target, CONNECT, and pattern matching on decoded segments.
#include "platform/http/router.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/http/header_test_util.h"
#include "platform/http/path.h"
#include "platform/http/testing/recorder.h"

namespace tavrelin::http {
namespace {

using testing::ValuesOf;

// MakeRequest fills a request the way the server does for `target`.
Request MakeRequest(std::string method, std::string target, int minor = 1) {
  Request r;
  r.method = std::move(method);
  // The target is copied, not moved, because the path and the query are still cut out of it below.
  r.target = target;
  r.proto_minor = minor;
  size_t q = target.find('?');
  // Without a "?" q is npos and substr takes the whole target; "/static?v=2" gives the path
  // "/static" and, below, the query "v=2".
  r.raw_path = target.substr(0, q);
  if (q != std::string::npos) {
    // A bare "?" sets has_query but leaves raw_query empty. The router looks only at raw_query, so
    // "/static?" is redirected to "/static/" without the "?".
    r.has_query = true;
    r.raw_query = target.substr(q + 1);
  }
  // If the path does not decode, path falls back to the raw text as a whole.
  if (!PercentDecode(r.raw_path, &r.path)) r.path = r.raw_path;
  return r;
}

// RouterTest routes to handlers that record which pattern took the request
// and what the request looked like when it arrived.
class RouterTest : public ::testing::Test {
 protected:
  void Register(const std::string& pattern) {
    // The pattern is captured by value, since the handler stays in router_ after the caller's
    // string is gone.
    router_.Handle(pattern, [this, pattern](ResponseWriter& w, Request& r) {
      hit_ = pattern;
      seen_raw_path_ = r.raw_path;
      seen_path_ = r.path;
      w.WriteHeader(200);
    });
  }

  // Route serves one request and returns the recorder.
  ResponseRecorder Route(const std::string& method, const std::string& target, int minor = 1) {
    // Clearing first lets an empty hit_ mean that no registered handler ran for this request. The
    // seen_ fields are not cleared and keep what the last such handler saw.
    hit_.clear();
    Request r = MakeRequest(method, target, minor);
    ResponseRecorder w;
    router_.Serve(w, r);
    return w;
  }

  Router router_;
  // Set only by handlers added through Register; one given straight to router_ leaves it empty.
  std::string hit_;
  std::string seen_raw_path_;
  std::string seen_path_;
};

// One catch-all, one exact pattern and one subtree. As "/" takes every rooted path the others
// leave, a miss shows up as a hit on "/" and not as a 404.
class AppRoutes : public RouterTest {
 protected:
  void SetUp() override {
    Register("/");
    Register("/api");
    Register("/static/");
  }
};

TEST_F(AppRoutes, Redirects) {
  struct Case {
    std::string method, target, location;
  } cases[] = {
      // The subtree root without its slash.
      {"GET", "/static", "/static/"},
      {"GET", "/static?v=2", "/static/?v=2"},
      {"GET", "/static?", "/static/"},
      {"POST", "/static", "/static/"},
      {"GET", "//static", "/static/"},
      {"GET", "/x/../static?a=b&c", "/static/?a=b&c"},
      {"GET", "/st%61tic", "/st%61tic/"},  // compared decoded, kept escaped
      {"CONNECT", "/static", "/static/"},
      // Canonical form.
      {"GET", "//api", "/api"},
      {"GET", "/static/../api", "/api"},
      {"GET", "//api?x=1", "/api?x=1"},
      {"GET", "api", "/api"},
      {"GET", "", "/"},
      {"GET", "?q", "/?q"},
      {"GET", "/./api", "/api"},
      {"GET", "/api/.", "/api"},
      {"GET", "/static/./x", "/static/x"},
      {"GET", "/static//x", "/static/x"},
      {"GET", "/a//b/", "/a/b/"},
      {"GET", "/a/b/./", "/a/b/"},
      {"GET", "/a/b/../", "/a/"},
      {"GET", "/..", "/"},
      {"GET", "/../../api", "/api"},
      {"GET", "/x/..", "/"},
      {"GET", "/%2e%2e/a%20b//", "/%2e%2e/a%20b/"},  // escaped dots are not "..".
      {"GET", "/static/x/..", "/static/"},
      {"GET", "/static/x/.", "/static/x"},
      {"GET", "/static/.", "/static/"},
      {"GET", "/.", "/"},
      {"GET", "/static/x//", "/static/x/"},
  };
  for (const Case& c : cases) {
    ResponseRecorder w = Route(c.method, c.target);
    SCOPED_TRACE(c.method + " " + c.target);
    EXPECT_EQ(w.status(), 301);
    EXPECT_EQ(ValuesOf(w.sent_header(), "Location"), std::vector<std::string>{c.location});
    EXPECT_EQ(w.body(), "");
    EXPECT_EQ(hit_, "");
  }
}

// "/static%2Fx" is a single segment that decodes to "static/x", which is not "static", so it falls
// to "/". "/static/%2e%2e/api" stays in the subtree because the canonical check looks at segments
// before decoding.
TEST_F(AppRoutes, Matches) {
  struct Case {
    std::string method, target, pattern;
  } cases[] = {
      {"GET", "/", "/"},
      {"GET", "/index.html", "/"},
      {"GET", "/api", "/api"},
      {"DELETE", "/api?x=1", "/api"},
      {"GET", "/api/", "/"},
      {"GET", "/api/x", "/"},
      {"GET", "/apix", "/"},
      {"GET", "/API", "/"},
      {"GET", "/static/", "/static/"},
      {"GET", "/static/x", "/static/"},
      {"GET", "/static/a/b/", "/static/"},  // trailing slash kept
      {"GET", "/Static/x", "/"},            // case counts
      // Dots that are part of a name.
      {"GET", "/.../x", "/"},
      {"GET", "/static/..x", "/static/"},
      {"GET", "/static/.hidden/", "/static/"},
      {"GET", "/static/x./..y", "/static/"},
      {"GET", "/staticx", "/"},
      // Segments are compared decoded.
      {"GET", "/st%61tic/x", "/static/"},
      {"GET", "/%61pi", "/api"},
      {"GET", "/static%2Fx", "/"},  // an escaped slash separates nothing
      {"GET", "/api%2F", "/"},
      {"GET", "/api%20", "/"},
      {"GET", "/static/%2e%2e/api", "/static/"},
      // CONNECT is matched on its path as sent.
      {"CONNECT", "//api", "/"},
      {"CONNECT", "/static/../api", "/static/"},
      {"CONNECT", "/api", "/api"},
  };
  for (const Case& c : cases) {
    ResponseRecorder w = Route(c.method, c.target);
    SCOPED_TRACE(c.method + " " + c.target);
    EXPECT_EQ(w.status(), 200);
    EXPECT_EQ(hit_, c.pattern);
    // The request reaches the handler unchanged: no prefix stripped.
    Request sent = MakeRequest(c.method, c.target);
    // For "/st%61tic/x" the handler must see the raw path still escaped and the decoded path as
    // "/static/x", though matching decoded the segments.
    EXPECT_EQ(seen_raw_path_, sent.raw_path);
    EXPECT_EQ(seen_path_, sent.path);
  }
}

// Serve answers "*" before it looks at the method or the patterns, so even the "/" handler must
// not run.
TEST_F(AppRoutes, StarTargetIsBadRequest) {
  for (const char* method : {"GET", "POST", "OPTIONS"}) {
    ResponseRecorder w11 = Route(method, "*", 1);
    EXPECT_EQ(w11.status(), 400);
    EXPECT_EQ(w11.body(), "");
    EXPECT_EQ(w11.sent_header().Get("Connection"), "close");
    // The header only tells the client; closing the connection is asked of the writer separately,
    // so both are checked.
    EXPECT_TRUE(w11.close_after_reply());

    ResponseRecorder w10 = Route(method, "*", 0);
    EXPECT_EQ(w10.status(), 400);
    EXPECT_EQ(w10.body(), "");
    EXPECT_FALSE(w10.sent_header().Has("Connection"));
    EXPECT_FALSE(w10.close_after_reply());
    EXPECT_EQ(hit_, "");
  }
}

// Length is counted in segments: "/static/img/a.png" fits "/" (0), "/static/" (1) and
// "/static/img/" (2), and the last wins. "/static/imgx" shares only the text "img", not the
// segment.
TEST_F(RouterTest, LongestSubtreeWins) {
  Register("/");
  Register("/static/");
  Register("/static/img/");
  struct Case {
    std::string target, pattern;
  } cases[] = {
      {"/static/img/a.png", "/static/img/"},
      {"/static/img/", "/static/img/"},
      {"/static/imgx", "/static/"},
      {"/static/x/img/", "/static/"},
  };
  for (const Case& c : cases) {
    Route("GET", c.target);
    EXPECT_EQ(hit_, c.pattern) << c.target;
  }
  // "/static/" would take this path too, but the redirect to a subtree's root comes before any
  // subtree handler.
  ResponseRecorder w = Route("GET", "/static/img?x");
  EXPECT_EQ(w.status(), 301);
  EXPECT_EQ(w.sent_header().Get("Location"), "/static/img/?x");
}

// Patterns are matched segment by segment, with or without escapes in the
// path (CONNECT keeps its path as sent, repeated slashes and dots included).
TEST_F(RouterTest, OddPatternsMatchBySegments) {
  // Patterns are literal while paths are decoded once: "/%2561/q" becomes "%61", "q" and fits
  // "/%61/", but "/%61/q" becomes "a", "q" and falls to "/".
  for (const char* pattern : {"/", "/a//b/", "/100%/", "/x/./y", "/%61/"}) Register(pattern);
  struct Case {
    std::string target, pattern;
  } cases[] = {
      {"/a//b/c", "/a//b/"},   {"/a//%62/c", "/a//b/"}, {"/a/b/c", "/"},
      {"/100%25/z", "/100%/"}, {"/100%/z", "/100%/"},   {"/x/./y", "/x/./y"},
      {"/x/%2e/y", "/x/./y"},  {"/x/./y/", "/"},        {"/%61/q", "/"},
      {"/%2561/q", "/%61/"},
  };
  for (const Case& c : cases) {
    // A path without "%" is compared as bytes, one with it segment by segment; "/a//b/c" and
    // "/a//%62/c" must agree. With GET the first would be redirected to "/a/b/c" before any
    // handler ran.
    Route("CONNECT", c.target);
    EXPECT_EQ(hit_, c.pattern) << c.target;
  }
}

// "/static" equals the exact pattern and is also the root of "/static/"; Serve redirects only when
// no exact pattern was found.
TEST_F(RouterTest, ExactPatternBeatsSubtreeRootRedirect) {
  Register("/static");
  Register("/static/");
  Route("GET", "/static");
  EXPECT_EQ(hit_, "/static");
  Route("GET", "/static/");
  EXPECT_EQ(hit_, "/static/");
}

// Handle finds "/" already registered and swaps its handler, so the 500 must not appear.
TEST_F(RouterTest, LaterHandleReplacesEarlier) {
  int calls = 0;
  router_.Handle("/", [](ResponseWriter& w, Request&) { w.WriteHeader(500); });
  router_.Handle("/", [&](ResponseWriter& w, Request&) {
    ++calls;
    w.WriteHeader(204);
  });
  EXPECT_EQ(Route("GET", "/x").status(), 204);
  EXPECT_EQ(calls, 1);
}

// Built on RouterTest because the "/" of AppRoutes would take "/other".
TEST_F(RouterTest, NothingMatchesWithoutRootPattern) {
  Register("/api");
  ResponseRecorder w = Route("GET", "/other");
  EXPECT_EQ(w.status(), 404);
  // The router passes the text without a newline; the error reply ends it with one.
  EXPECT_EQ(w.body(), "404 page not found\n");
  EXPECT_EQ(w.sent_header().Get("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(hit_, "");
}

}  // namespace
}  // namespace tavrelin::http
