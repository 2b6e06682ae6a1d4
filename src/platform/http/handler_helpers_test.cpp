// Tests of StatusText, ErrorResponse, Redirect and MaxBytesBody.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/http/handler.h"
#include "platform/http/header_test_util.h"
#include "platform/http/testing/recorder.h"

namespace tavrelin::http {
namespace {

using testing::ValuesOf;

TEST(StatusText, KnownAndUnknownCodes) {
  struct Case {
    int status;
    std::string_view text;
  } cases[] = {
      {100, "Continue"},
      {200, "OK"},
      {204, "No Content"},
      {206, "Partial Content"},
      {301, "Moved Permanently"},
      {304, "Not Modified"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {412, "Precondition Failed"},
      {413, "Request Entity Too Large"},
      {415, "Unsupported Media Type"},
      {416, "Requested Range Not Satisfiable"},
      {431, "Request Header Fields Too Large"},
      {500, "Internal Server Error"},
      {511, "Network Authentication Required"},
      {0, ""},
      {99, ""},
      {299, ""},
      {999, ""},
      {-1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusText(c.status), c.text) << c.status;
}

TEST(ErrorResponse, ReplacesBodyHeadersAndAppendsNewline) {
  ResponseRecorder w;
  w.header().Set("Content-Length", "1234");
  w.header().Set("Content-Type", "text/html");
  w.header().Set("Content-Security-Policy", "default-src 'self'");
  ErrorResponse(w, "Content Type is not application/json", 415);

  EXPECT_EQ(w.status(), 415);
  EXPECT_EQ(w.body(), "Content Type is not application/json\n");
  const Header& h = w.sent_header();
  EXPECT_FALSE(h.Has("Content-Length"));
  EXPECT_EQ(ValuesOf(h, "Content-Type"), std::vector<std::string>{"text/plain; charset=utf-8"});
  EXPECT_EQ(h.Get("X-Content-Type-Options"), "nosniff");
  // Headers that are not its own are left alone.
  EXPECT_EQ(h.Get("Content-Security-Policy"), "default-src 'self'");
}

TEST(ErrorResponse, EmptyMessageIsJustTheNewline) {
  ResponseRecorder w;
  ErrorResponse(w, "", 400);
  EXPECT_EQ(w.status(), 400);
  EXPECT_EQ(w.body(), "\n");
}

TEST(Redirect, SetsLocationAndNoBody) {
  ResponseRecorder w;
  w.header().Set("Location", "/old");
  Redirect(w, "/static/?v=2", 301);
  EXPECT_EQ(w.status(), 301);
  EXPECT_EQ(ValuesOf(w.sent_header(), "Location"), std::vector<std::string>{"/static/?v=2"});
  EXPECT_EQ(w.body(), "");
}

// ChunkBody hands out `data` in pieces of at most `chunk` bytes and records
// how many bytes each Read asked for.
class ChunkBody : public Body {
 public:
  ChunkBody(std::string data, size_t chunk) : data_(std::move(data)), chunk_(chunk) {}
  size_t Read(char* buf, size_t cap, Error* err) override {
    asked.push_back(cap);
    *err = Error();
    if (!fail_with.empty() && pos_ == data_.size()) {
      *err = Error(fail_with);
      return 0;
    }
    size_t n = std::min({cap, chunk_, data_.size() - pos_});
    data_.copy(buf, n, pos_);
    pos_ += n;
    return n;
  }
  std::vector<size_t> asked;
  std::string fail_with;  // failure once the data is used up, instead of EOF

 private:
  std::string data_;
  size_t chunk_;
  size_t pos_ = 0;
};

class CountingRecorder : public ResponseRecorder {
 public:
  void CloseAfterReply() override {
    ++closes;
    ResponseRecorder::CloseAfterReply();
  }
  int closes = 0;
};

struct ReadResult {
  std::string data;
  Error err;  // the error that ended reading (empty at end of body)
  int calls = 0;
};

// ReadAll reads `body` with reads of `cap` bytes until it ends or fails.
ReadResult ReadAll(Body& body, size_t cap) {
  ReadResult res;
  std::string buf(cap, '\0');
  while (true) {
    Error err;
    size_t n = body.Read(buf.data(), cap, &err);
    ++res.calls;
    res.data.append(buf.data(), n);
    if (err) {
      EXPECT_EQ(n, 0u) << "a failing read delivers no bytes";
      res.err = err;
      return res;
    }
    if (n == 0) return res;
  }
}

TEST(MaxBytesBody, BodyWithinOrAtLimitReadsWhole) {
  struct Case {
    std::string body;
    uint64_t limit;
    size_t chunk, cap;
  } cases[] = {
      {"", 0, 16, 16},       {"", 5, 16, 16},
      {"hello", 5, 16, 16},  {"hello", 5, 1, 16},
      {"hello", 5, 16, 1},   {"hello", 6, 16, 16},
      {"hello", 1000, 2, 3}, {std::string(70000, 'x'), 70000, 4096, 8192},
  };
  for (const Case& c : cases) {
    CountingRecorder w;
    ChunkBody inner(c.body, c.chunk);
    MaxBytesBody body(w, &inner, c.limit);
    ReadResult res = ReadAll(body, c.cap);
    EXPECT_FALSE(res.err) << c.body.size() << "/" << c.limit << ": " << res.err.text();
    EXPECT_EQ(res.data, c.body);
    EXPECT_EQ(w.closes, 0);
  }
}

TEST(MaxBytesBody, LongerBodyDeliversLimitThenFailsAndClosesOnce) {
  struct Case {
    size_t body_len;
    uint64_t limit;
    size_t chunk, cap;
  } cases[] = {
      {6, 5, 16, 16},   // one read takes the limit and sees the extra byte
      {6, 5, 1, 16},    // byte by byte: the sixth byte fails
      {6, 5, 16, 5},    // caller's reads end exactly at the limit
      {100, 5, 16, 2},  // the limit falls inside a caller's read
      {1, 0, 16, 16},   // limit zero
      {2000000, 1048576, 65536, 32768},
  };
  for (const Case& c : cases) {
    std::string data(c.body_len, 'b');
    CountingRecorder w;
    ChunkBody inner(data, c.chunk);
    MaxBytesBody body(w, &inner, c.limit);
    ReadResult res = ReadAll(body, c.cap);
    EXPECT_EQ(res.err.text(), "http: request body too large") << c.body_len << "/" << c.limit;
    EXPECT_TRUE(res.err);
    EXPECT_EQ(res.data.size(), c.limit);
    EXPECT_EQ(w.closes, 1);

    // It keeps failing, without asking to close again or reading on.
    size_t asked = inner.asked.size();
    char buf[8];
    Error err;
    EXPECT_EQ(body.Read(buf, sizeof buf, &err), 0u);
    EXPECT_EQ(err.text(), "http: request body too large");
    EXPECT_EQ(w.closes, 1);
    EXPECT_EQ(inner.asked.size(), asked);
  }
}

TEST(MaxBytesBody, AsksInnerForOneByteMoreThanIsLeft) {
  CountingRecorder w;
  ChunkBody inner("0123456789", 100);
  MaxBytesBody body(w, &inner, 4);
  char buf[100];
  Error err;
  EXPECT_EQ(body.Read(buf, 3, &err), 3u);  // less than what is left: asked as is
  EXPECT_EQ(body.Read(buf, 100, &err), 1u);
  EXPECT_FALSE(err);
  EXPECT_EQ(buf[0], '3');
  EXPECT_EQ(inner.asked, (std::vector<size_t>{3, 2}));
  EXPECT_EQ(w.closes, 1);  // the extra byte arrived: the body is too long
  EXPECT_EQ(body.Read(buf, 100, &err), 0u);
  EXPECT_TRUE(err);
}

TEST(MaxBytesBody, InnerFailurePassesThroughAndSticks) {
  CountingRecorder w;
  ChunkBody inner("abc", 16);
  inner.fail_with = "connection reset";
  MaxBytesBody body(w, &inner, 100);
  ReadResult res = ReadAll(body, 16);
  EXPECT_EQ(res.data, "abc");
  EXPECT_EQ(res.err.text(), "connection reset");
  char buf[4];
  Error err;
  EXPECT_EQ(body.Read(buf, sizeof buf, &err), 0u);
  EXPECT_EQ(err.text(), "connection reset");
  EXPECT_EQ(w.closes, 0);
}

}  // namespace
}  // namespace tavrelin::http
