// Conformance of the server over real sockets: raw request bytes in, exact
// answer bytes out (Date values blanked).
#include "platform/http/server/server.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/http/server/body_reader.h"
#include "platform/http/server/conn.h"
#include "platform/http/server/conn_writer.h"
#include "platform/http/server/peer_io.h"
#include "platform/http/server/server_test_util.h"
#include "platform/log/log.h"

namespace tavrelin::http {
namespace {

using testing::BlankDates;
using testing::Client;
using testing::Put;
using testing::RoundTrip;
using testing::TestServer;

std::string ReadBody(Request& r, Error* err) {
  std::string out;
  char buf[1000];
  for (;;) {
    size_t n = r.body->Read(buf, sizeof buf, err);
    out.append(buf, n);
    if (n == 0) return out;
  }
}

size_t QueryNumber(const Request& r) { return r.raw_query.empty() ? 0 : std::stoul(r.raw_query); }

// Routes of the handler that the table exercises.
void TestHandler(ResponseWriter& w, Request& r) {
  const std::string& p = r.path;
  if (p == "/hello") {
    Put(w, "hello");
  } else if (p == "/empty") {
  } else if (p == "/echo") {
    Error err;
    std::string body = ReadBody(r, &err);
    w.header().Set("Content-Type", "text/plain");
    Put(w, err ? "error: " + err.text() : body);
  } else if (p == "/bytes") {  // ?N: N bytes of 'a', written 100 at a time
    size_t n = QueryNumber(r);
    w.header().Set("Content-Type", "text/plain");
    for (size_t i = 0; i < n; i += 100) Put(w, std::string(std::min<size_t>(100, n - i), 'a'));
  } else if (p == "/status") {  // ?N: status N, then an attempt at a body
    w.WriteHeader(static_cast<int>(QueryNumber(r)));
    Put(w, "x");
  } else if (p == "/twice") {
    Put(w, "partial ");
    ErrorResponse(w, "failed", 400);
  } else if (p == "/length") {  // a handler that sets Content-Length itself
    w.header().Set("Content-Length", "5");
    Put(w, "he");
    Put(w, "llo");
  } else if (p == "/overrun") {  // Content-Length 5, then a write that goes past it
    w.header().Set("Content-Length", "5");
    if (r.raw_query != "whole") Put(w, "hel");
    EXPECT_EQ(w.Write(r.raw_query == "whole" ? "hello world" : "lo!"),
              Error("http: wrote more than the declared Content-Length"));
  } else if (p == "/close") {
    w.CloseAfterReply();
    Put(w, "bye");
  } else if (p == "/limited") {  // ?N: at most N body bytes
    MaxBytesBody limited(w, r.body, QueryNumber(r));
    r.body = &limited;
    Error err;
    std::string body = ReadBody(r, &err);
    if (err) {
      ErrorResponse(w, err.text(), 400);
    } else {
      Put(w, body);
    }
  } else if (p == "/raw") {
    Error err;
    Put(w, ReadBody(r, &err));
  } else if (p.rfind("/info", 0) == 0) {
    w.header().Set("Content-Type", "text/plain");
    Put(w, "method=" + r.method + " target=" + r.target + " path=" + r.path + " raw_path=" +
               r.raw_path + " query=" + r.raw_query + " has_query=" + (r.has_query ? "1" : "0") +
               " proto=" + std::to_string(r.proto_major) + "." + std::to_string(r.proto_minor) +
               " x-a=" + r.header.Get("x-a"));
  } else if (p == "/x-a-size") {
    w.header().Set("Content-Type", "text/plain");
    Put(w, std::to_string(r.header.Get("X-A").size()));
  } else if (p == "/readback") {  // the map still reads back once the status is out
    w.header().Set("X-A", "1");
    Put(w, "a");
    w.header().Set("X-B", "2");
    Put(w, w.header().Get("X-A") + w.header().Get("X-B"));
  } else if (p == "/header") {
    w.header().Set("X-Z", "last");
    w.header().Set("X-B", "first");
    Put(w, "h");
    w.header().Set("X-Late", "ignored");
  } else {
    ErrorResponse(w, "404 page not found", 404);
  }
}

struct Case {
  const char* name;
  std::string request;
  std::string want;
};

std::string Get(std::string_view target, std::string_view extra = "") {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: x\r\n" + std::string(extra) + "\r\n";
}

// Plain is the answer of a handler that set "Content-Type: text/plain" and
// wrote `body` (under 2048 bytes).
std::string Plain(std::string_view body, std::string_view extra = "") {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nDate: X\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + std::string(extra) + "\r\n" + std::string(body);
}

// Sniffed is the answer of a handler that wrote `body` and set nothing.
std::string Sniffed(std::string_view body, std::string_view type, std::string_view extra = "") {
  return "HTTP/1.1 200 OK\r\nDate: X\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nContent-Type: " + std::string(type) + "\r\n" + std::string(extra) + "\r\n" +
         std::string(body);
}

const char kText[] = "text/plain; charset=utf-8";
const std::string kHello = Sniffed("hello", kText);
// BadRequest is the server's own 400 answer with `body`.
std::string BadRequest(std::string_view body) {
  return "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n"
         "Connection: close\r\nDate: X\r\n\r\n" +
         std::string(body);
}
const std::string k400 = BadRequest("400 Bad Request");

// kTooLarge is the answer of /limited to a body over its limit.
const std::string kTooLarge =
    "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n"
    "X-Content-Type-Options: nosniff\r\nDate: X\r\nContent-Length: 29\r\n"
    "Connection: close\r\n\r\nhttp: request body too large\n";

std::vector<Case> Cases() {
  using namespace std::string_literals;
  std::string a2048(2048, 'a'), a2100(2100, 'a');
  std::string endless(BodyReader::kMaxFraming + 10000, 'e');
  return {
      {"simple GET", Get("/hello"), kHello},
      {"keep-alive and pipelining", Get("/hello") + Get("/hello") + Get("/empty"),
       kHello + kHello + "HTTP/1.1 200 OK\r\nDate: X\r\nContent-Length: 0\r\n\r\n"},
      {"empty lines before requests", "\r\n" + Get("/hello") + "\r\n\r\n" + Get("/hello"),
       kHello + kHello},
      {"client asks to close", Get("/hello", "Connection: close\r\n") + Get("/hello"),
       Sniffed("hello", kText, "Connection: close\r\n")},
      {"HTTP/1.0 closes by default", "GET /hello HTTP/1.0\r\n\r\n" + Get("/hello"), kHello},
      {"HTTP/1.0 keep-alive",
       "GET /hello HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /hello HTTP/1.0\r\n\r\n",
       Sniffed("hello", kText, "Connection: keep-alive\r\n") + kHello},
      {"HTTP/1.0 long answer is close-delimited",
       "GET /bytes?2100 HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nDate: X\r\n\r\n" + a2100},
      {"2048 bytes still get a length", Get("/bytes?2048"), Plain(a2048)},
      {"2049 bytes go chunked", Get("/bytes?2049"),
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nDate: X\r\nTransfer-Encoding: "
       "chunked\r\n\r\n801\r\n" +
           std::string(2049, 'a') + "\r\n0\r\n\r\n"},
      {"chunked answer in several chunks", Get("/bytes?4500"),
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nDate: X\r\nTransfer-Encoding: "
       "chunked\r\n\r\n834\r\n" +
           a2100 + "\r\n834\r\n" + a2100 + "\r\n12c\r\n" + std::string(300, 'a') + "\r\n0\r\n\r\n"},
      {"handler's Content-Length is kept", Get("/length"),
       "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nDate: X\r\nContent-Type: text/plain; "
       "charset=utf-8\r\n\r\nhello"},
      {"write past Content-Length is refused, connection closed", Get("/overrun") + Get("/hello"),
       "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nDate: X\r\nContent-Type: text/plain; "
       "charset=utf-8\r\nConnection: close\r\n\r\nhel"},
      {"refused first write sends no body", Get("/overrun?whole") + Get("/hello"),
       "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nDate: X\r\nConnection: close\r\n\r\n"},
      {"headers sorted, later changes dropped", Get("/header"),
       "HTTP/1.1 200 OK\r\nX-B: first\r\nX-Z: last\r\nDate: X\r\nContent-Length: 1\r\n"
       "Content-Type: text/plain; charset=utf-8\r\n\r\nh"},
      {"header map after the status", Get("/readback"),
       "HTTP/1.1 200 OK\r\nX-A: 1\r\nDate: X\r\nContent-Length: 3\r\nContent-Type: text/plain; "
       "charset=utf-8\r\n\r\na12"},
      {"HEAD gets the length but no body",
       "HEAD /hello HTTP/1.1\r\nHost: x\r\n\r\n" + Get("/empty"),
       "HTTP/1.1 200 OK\r\nDate: X\r\nContent-Length: 5\r\nContent-Type: text/plain; "
       "charset=utf-8\r\n\r\n"
       "HTTP/1.1 200 OK\r\nDate: X\r\nContent-Length: 0\r\n\r\n"},
      {"HEAD of a long answer", "HEAD /bytes?3000 HTTP/1.1\r\nHost: x\r\n\r\n" + Get("/hello"),
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nDate: X\r\n\r\n" + kHello},
      {"HEAD of an empty answer", "HEAD /empty HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 200 OK\r\nDate: X\r\n\r\n"},
      {"204 sends no body", Get("/status?204") + Get("/hello"),
       "HTTP/1.1 204 No Content\r\nDate: X\r\n\r\n" + kHello},
      {"304 sends no body", Get("/status?304"), "HTTP/1.1 304 Not Modified\r\nDate: X\r\n\r\n"},
      {"sniffed HTML", "POST /raw HTTP/1.1\r\nHost: x\r\nContent-Length: 13\r\n\r\n \n<HTML>x</a>",
       Sniffed(" \n<HTML>x</a>", "text/html; charset=utf-8")},
      {"sniffed PNG",
       "POST /raw HTTP/1.1\r\nHost: x\r\nContent-Length: 9\r\n\r\n\x89PNG\r\n\x1a\n!",
       Sniffed("\x89PNG\r\n\x1a\n!", "image/png")},
      {"failure after output", Get("/twice"), Sniffed("partial failed\n", kText)},
      {"chunked request body",
       "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
       "3;ext=1\r\nabc\r\n4\r\ndefg\r\n0\r\nTrailer: x\r\n\r\n" +
           Get("/hello"),
       Plain("abcdefg") + kHello},
      {"HTTP/1.0 chunked request closes after the answer",
       "POST /echo HTTP/1.0\r\nConnection: keep-alive\r\nTransfer-Encoding: chunked\r\n\r\n"
       "3\r\nabc\r\n0\r\n\r\nGET /hello HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
       Plain("abc")},
      {"unread body is dropped",
       "POST /hello HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n0123456789" + Get("/hello"),
       kHello + kHello},
      {"unread chunked body is dropped",
       "POST /hello HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: "
       "chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n" +
           Get("/hello"),
       kHello + kHello},
      {"body cut short", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n01234",
       Plain("error: unexpected EOF", "Connection: close\r\n")},
      {"100-continue sent on first read",
       "POST /echo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\nhi",
       "HTTP/1.1 100 Continue\r\n\r\n" + Plain("hi")},
      {"100-continue not sent when the body is not read",
       "POST /hello HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n",
       Sniffed("hello", kText, "Connection: close\r\n")},
      {"OPTIONS * answered by the server", "OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n" + Get("/hello"),
       "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nDate: X\r\n\r\n" + kHello},
      {"malformed request line", "GET /\r\n\r\n", k400},
      {"garbage", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n"s, k400},
      {"NUL in a header", "GET / HTTP/1.1\r\nHost: x\r\nX: a\0b\r\n\r\n"s + Get("/hello"), k400},
      {"bad escape in the path", Get("/a%zz") + Get("/hello"), k400},
      {"HTTP/1.1 without Host", "GET /hello HTTP/1.1\r\n\r\n",
       BadRequest("400 Bad Request: missing required Host header")},
      {"two Hosts", Get("/hello", "Host: y\r\n"),
       BadRequest("400 Bad Request: too many Host headers")},
      {"HTTP/1.0 without Host", "GET /hello HTTP/1.0\r\n\r\n", kHello},
      {"HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", k400},
      {"Content-Length and Transfer-Encoding",
       "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n"
       "3\r\nabc\r\n0\r\n\r\n",
       k400},
      {"Transfer-Encoding and Content-Length",
       "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n"
       "3\r\nabc\r\n0\r\n\r\n",
       k400},
      {"differing Content-Lengths",
       "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
       k400},
      {"bad chunk size closes the connection",
       "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: "
       "chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n" +
           Get("/hello"),
       Plain("error: http: malformed request body: bad chunk", "Connection: close\r\n")},
      {"endless chunk line",
       "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3;x=" + endless,
       Plain("error: http: malformed request body: chunk line or trailer too long",
             "Connection: close\r\n")},
      {"endless trailer",
       "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nX: " +
           endless,
       Plain("error: http: malformed request body: chunk line or trailer too long",
             "Connection: close\r\n")},
      {"unknown transfer coding",
       "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n",
       "HTTP/1.1 501 Not Implemented\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "Connection: close\r\nDate: X\r\n\r\nUnsupported transfer encoding"},
      {"body limiter closes after the answer",
       "POST /limited?4 HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n0123456789" +
           Get("/hello"),
       kTooLarge},
      {"body within the limit",
       "POST /limited?4 HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nabcd" + Get("/hello"),
       Sniffed("abcd", kText) + kHello},
      {"CloseAfterReply", Get("/close") + Get("/hello"),
       Sniffed("bye", kText, "Connection: close\r\n")},
      {"request fields",
       Get("/info/a%20b/%2F?x=1&y", "X-A: one\r\nx-a: two\r\n") +
           "GET http://example.com/info? HTTP/1.0\r\n\r\n",
       Plain("method=GET target=/info/a%20b/%2F?x=1&y path=/info/a b// raw_path=/info/a%20b/%2F "
             "query=x=1&y has_query=1 proto=1.1 x-a=one") +
           Plain("method=GET target=http://example.com/info? path=/info raw_path=/info query= "
                 "has_query=1 proto=1.0 x-a=")},
      // The next request on the connection keeps nothing of the one before.
      {"request fields start over", Get("/info/x?q", "X-A: one\r\n") + Get("/info"),
       Plain("method=GET target=/info/x?q path=/info/x raw_path=/info/x query=q has_query=1 "
             "proto=1.1 x-a=one") +
           Plain("method=GET target=/info path=/info raw_path=/info query= has_query=0 proto=1.1 "
                 "x-a=")},
  };
}

TEST(ServerConformance, Table) {
  TestServer server(TestHandler);
  for (const Case& c : Cases()) {
    EXPECT_EQ(RoundTrip(server.port(), c.request), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tavrelin::http

namespace tavrelin::http {
namespace {

// The head lists the handler's fields sorted by name, the values of a name
// in the order they were added, whether it has a few fields or many; names
// that are not tokens are left out and line breaks in values become spaces.
TEST(Server, HeadFieldsInOrder) {
  for (int extra : {0, 40}) {
    TestServer server([extra](ResponseWriter& w, Request&) {
      Header& h = w.header();
      for (int i = extra; i > 0; --i) h.Add("X-N" + std::to_string(100 + i), "n");
      h.Add("X-M", "1");
      h.Add("A-First", "a");
      h.Add("x-m", "2");
      h.Add("Bad Name", "dropped");
      h.Add("X-Break", "one\r\nInjected: yes\nthree");
      h.Add("X-M", "3");
      h.Set("Content-Length", "0");
    });
    std::string want =
        "HTTP/1.1 200 OK\r\nA-First: a\r\nContent-Length: 0\r\n"
        "X-Break: one  Injected: yes three\r\nX-M: 1\r\nX-M: 2\r\nX-M: 3\r\n";
    for (int i = 1; i <= extra; ++i) want += "X-N" + std::to_string(100 + i) + ": n\r\n";
    want += "Date: X\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(RoundTrip(server.port(), Get("/", "Connection: close\r\n")), want) << extra;
  }
}

TEST(Server, SuperfluousWriteHeaderIsLogged) {
  std::FILE* log_file = std::tmpfile();
  ASSERT_NE(log_file, nullptr);
  log::SetOutput(log_file);
  {
    TestServer server(TestHandler);
    EXPECT_EQ(RoundTrip(server.port(), Get("/twice")), Sniffed("partial failed\n", kText));
  }
  log::SetOutput(nullptr);
  std::rewind(log_file);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, log_file), nullptr);
  EXPECT_NE(std::string(line).find(" http: superfluous response.WriteHeader call\n"),
            std::string::npos)
      << line;
  std::fclose(log_file);
}

TEST(Server, HeadSizeLimit) {
  TestServer server(TestHandler);
  std::string filler = "X-Filler: " + std::string(1000, 'f') + "\r\n";
  std::string fits, over;
  while (fits.size() + filler.size() < Conn::kMaxHead - 100) fits += filler;
  over = fits;
  while (over.size() < Conn::kMaxHead + 10000) over += filler;
  EXPECT_EQ(RoundTrip(server.port(), Get("/hello", fits)), kHello);
  EXPECT_EQ(RoundTrip(server.port(), Get("/hello", over)),
            "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Type: text/plain; "
            "charset=utf-8\r\nConnection: close\r\nDate: X\r\n\r\n431 Request Header Fields "
            "Too Large");
}

// A field name or value of up to kMaxField bytes is served, in the head and
// in a trailer; one byte more gets 431 in the head and fails the body in a
// trailer, and the server goes on.
TEST(Server, FieldLimits) {
  TestServer server(TestHandler);
  const std::string fits(Conn::kMaxField, 'v'), over(Conn::kMaxField + 1, 'v');
  const std::string k431 =
      "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Type: text/plain; "
      "charset=utf-8\r\nConnection: close\r\nDate: X\r\n\r\n431 Request Header Fields Too Large";
  auto chunked = [](const std::string& target, const std::string& trailer) {
    return "POST " + target + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
           "3\r\nabc\r\n0\r\n" + trailer + "\r\n\r\n" + Get("/hello");
  };
  const std::string bad_trailer = "error: http: malformed request body: trailer field too large";
  struct Case {
    const char* name;
    std::string request, want;
  } cases[] = {
      {"value at the limit", Get("/hello", "X-A: " + fits + "\r\n") + Get("/hello"),
       kHello + kHello},
      {"value over the limit", Get("/hello", "X-A: " + over + "\r\n") + Get("/hello"), k431},
      {"name at the limit", Get("/hello", fits + ": a\r\n"), kHello},
      {"name over the limit", Get("/hello", over + ": a\r\n"), k431},
      {"the value arrives whole", Get("/x-a-size", "X-A: " + fits + "\r\n"),
       Plain(std::to_string(fits.size()))},
      {"trailer at the limit, body read", chunked("/echo", "X-T: " + fits), Plain("abc") + kHello},
      {"trailer at the limit, body dropped", chunked("/hello", fits + ": x"), kHello + kHello},
      {"trailer value over the limit, body read", chunked("/echo", "X-T: " + over),
       Plain(bad_trailer, "Connection: close\r\n")},
      {"trailer name over the limit, body dropped", chunked("/hello", over + ": x"),
       Sniffed("hello", kText, "Connection: close\r\n")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundTrip(server.port(), c.request), c.want) << c.name;
  }
}

// A body over the limit is answered while the client still holds back the
// rest of it, whatever its framing and size: the connection closes after
// that answer, so the server does not wait for the body to end first.
TEST(Server, BodyLimitAnsweredBeforeTheBodyEnds) {
  TestServer server(TestHandler);
  for (std::string framing : {std::string("Transfer-Encoding: chunked\r\n\r\n5\r\n01234\r\n"),
                              std::string("Content-Length: 100\r\n\r\n01234"),
                              std::string("Content-Length: 1048576\r\n\r\n01234")}) {
    Client c(server.port());
    c.Send("POST /limited?4 HTTP/1.1\r\nHost: x\r\n" + framing);
    EXPECT_EQ(BlankDates(c.ReadAll()), kTooLarge) << framing;
  }
}

TEST(Server, HeadInPieces) {
  TestServer server(TestHandler);
  Client c(server.port());
  // The head arrives a few bytes at a time; it is served once it is whole,
  // and the connection goes on.
  for (int round = 0; round < 2; ++round) {
    std::string req = Get("/hello");
    for (size_t i = 0; i < req.size(); i += 3) c.Send(req.substr(i, 3));
    EXPECT_EQ(BlankDates(c.ReadUntil("hello")), kHello);
  }
}

TEST(Server, QuietSpellsBetweenAndWithinRequests) {
  TestServer server(TestHandler);
  Client c(server.port());
  // After each pause the connection has gone back to the loop (mid-head
  // with its partial head kept) and is served again when the bytes come.
  const auto pause = std::chrono::milliseconds(20);
  std::string req = Get("/hello");
  c.Send(req);
  EXPECT_EQ(BlankDates(c.ReadUntil("hello")), kHello);
  std::this_thread::sleep_for(pause);
  c.Send(req.substr(0, 10));
  std::this_thread::sleep_for(pause);
  c.Send(req.substr(10) + req);
  EXPECT_EQ(BlankDates(c.ReadUntil("hello")), kHello);
  EXPECT_EQ(BlankDates(c.ReadUntil("hello")), kHello);
  std::this_thread::sleep_for(pause);
  c.Send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\na");
  std::this_thread::sleep_for(pause);
  // The handler waits for the rest of that body; others are served.
  EXPECT_EQ(RoundTrip(server.port(), Get("/hello")), kHello);
  c.Send("bc" + req);
  c.CloseWrite();
  EXPECT_EQ(BlankDates(c.ReadAll()), Plain("abc") + kHello);
}

TEST(Server, RemoteAddressOfIPv4Peer) {
  TestServer server([](ResponseWriter& w, Request& r) { Put(w, r.remote_addr); });
  Client c(server.port());
  c.Send(Get("/"));
  c.CloseWrite();
  std::string want = "127.0.0.1:" + std::to_string(c.socket().local_endpoint().port());
  EXPECT_EQ(BlankDates(c.ReadAll()), Sniffed(want, kText));
}

// Gate lets handlers wait until the test opens it.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  int waiting = 0;
  bool open = false;
  void Wait() {
    std::unique_lock<std::mutex> lock(mu);
    ++waiting;
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
  }
  void AwaitWaiting(int n) {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return waiting >= n; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mu);
    open = true;
    cv.notify_all();
  }
};

TEST(Server, SlowHandlersDoNotHoldUpOthers) {
  Gate gate;
  TestServer server([&](ResponseWriter& w, Request& r) {
    if (r.path == "/slow") gate.Wait();
    Put(w, "done");
  });
  Client idle(server.port());  // served once, then idle in the loop
  idle.Send(Get("/first"));
  EXPECT_EQ(BlankDates(idle.ReadUntil("done")), Sniffed("done", kText));
  constexpr int kSlow = 24;
  std::vector<std::unique_ptr<Client>> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<Client>(server.port()));
    slow.back()->Send(Get("/slow"));
  }
  gate.AwaitWaiting(kSlow);
  // Every slow handler is blocked; a new connection and an idle one are
  // still served.
  EXPECT_EQ(RoundTrip(server.port(), Get("/fast")), Sniffed("done", kText));
  idle.Send(Get("/again"));
  EXPECT_EQ(BlankDates(idle.ReadUntil("done")), Sniffed("done", kText));
  gate.Open();
  for (auto& c : slow) {
    c->CloseWrite();
    EXPECT_EQ(BlankDates(c->ReadAll()), Sniffed("done", kText));
  }
}

// The threads that served requests end with the server, each leaving the
// buffer and the Date text that it kept for itself (with mingw-w64, a
// thread-local object with a destructor corrupted the heap at thread exit).
TEST(Server, ServingThreadsEndCleanly) {
  for (int round = 0; round < 5; ++round) {
    Gate gate;
    TestServer server([&](ResponseWriter& w, Request&) {
      gate.Wait();
      Put(w, "done");
    });
    constexpr int kBusy = 8;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kBusy; ++i) {
      clients.push_back(std::make_unique<Client>(server.port()));
      clients.back()->Send(Get("/"));
    }
    gate.AwaitWaiting(kBusy);
    gate.Open();
    for (auto& c : clients) EXPECT_EQ(BlankDates(c->ReadUntil("done")), Sniffed("done", kText));
  }
}

TEST(Server, PeerVanishes) {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> failures;
  auto note = [&](const std::string& what) {
    std::lock_guard<std::mutex> lock(mu);
    failures.push_back(what);
    cv.notify_all();
  };
  TestServer server([&](ResponseWriter& w, Request& r) {
    if (r.path == "/upload") {
      Error err;
      ReadBody(r, &err);
      note("read: " + err.text());
    } else if (r.path == "/download") {
      std::string piece(65536, 'd');
      Error err;
      for (int i = 0; i < 4096 && !err; ++i) err = w.Write(piece);
      note(err ? "write failed" : "write went through");
    } else {
      TestHandler(w, r);
    }
  });
  auto await = [&](size_t n) {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return failures.size() >= n; });
  };
  {
    Client c(server.port());
    c.Send("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\nonly this");
  }
  await(1);
  EXPECT_EQ(failures[0], "read: unexpected EOF");
  {
    Client c(server.port());
    c.Send(Get("/download"));
    EXPECT_NE(c.ReadUntil("\r\n\r\n"), "");
  }
  await(2);
  EXPECT_EQ(failures[1], "write failed");
  EXPECT_EQ(RoundTrip(server.port(), Get("/hello")), kHello);
}

TEST(Server, HeadsPastTheBudgetGiveWay) {
  const std::string k431 =
      "HTTP/1.1 431 Request Header Fields Too Large\r\n"
      "Content-Type: text/plain; charset=utf-8\r\nConnection: close\r\n"
      "Date: X\r\n\r\n431 Request Header Fields Too Large";
  auto fields = [](size_t size) {
    std::string out;
    for (int i = 0; out.size() < size; ++i) {
      out += 'a';
      out += std::to_string(i);
      out += ":b\r\n";
    }
    return out;
  };
  TestServer server(TestHandler, 300 << 10);
  {
    // A head whose body is awaited keeps its fields (240 KiB) claimed; a
    // head that grows beside it passes the budget, and the larger claim,
    // the waiting one, gives way.
    Client waiting(server.port());
    std::string value(60 << 10, 'v');
    std::string big;
    for (int i = 0; i < 4; ++i) big += "Big" + std::to_string(i) + ": " + value + "\r\n";
    waiting.Send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n" + big + "\r\nhello");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Client growing(server.port());
    std::string more = fields(90 << 10);
    growing.Send("GET /hello HTTP/1.1\r\nHost: x\r\n" + more);
    EXPECT_EQ(BlankDates(waiting.ReadAll()), k431);
    // The head that grew goes on, and is served once it ends.
    growing.Send("\r\n");
    EXPECT_EQ(BlankDates(growing.ReadUntil("hello")), kHello);
  }
  {
    // One unfinished head past the budget by itself gives way; one of a
    // few KiB beside it is never refused.
    Client huge(server.port());
    huge.Send("GET /hello HTTP/1.1\r\nHost: x\r\n" + fields(400 << 10));
    EXPECT_EQ(
        RoundTrip(server.port(), "GET /hello HTTP/1.1\r\nHost: x\r\n" + fields(7 << 10) + "\r\n"),
        kHello);
    EXPECT_EQ(BlankDates(huge.ReadAll()), k431);
  }
}

TEST(Server, NoFiberToBeHadIsAnswered503) {
  // The first exchange gets a fiber; then the system refuses every stack.
  static std::atomic<int> made{0};
  made = 0;
  Conn::make_fiber = [](size_t stack_size, Error* err) -> std::unique_ptr<fiber::Fiber> {
    if (made++ == 0) return fiber::Fiber::Create(stack_size, err);
    *err = Error("fiber: cannot map a stack");
    return nullptr;
  };
  {
    TestServer server(TestHandler);
    // An exchange waiting for the rest of its body holds the one fiber.
    Client parked(server.port());
    parked.Send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nhello");
    for (int i = 0; i < 5000 && made.load() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(RoundTrip(server.port(), Get("/hello")),
              "HTTP/1.1 503 Service Unavailable\r\n"
              "Content-Type: text/plain; charset=utf-8\r\nConnection: close\r\n"
              "Date: X\r\n\r\n503 Service Unavailable");
    // The exchange under way goes on.
    parked.Send("world");
    EXPECT_EQ(BlankDates(parked.ReadUntil("helloworld")),
              "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nDate: X\r\n"
              "Content-Length: 10\r\n\r\nhelloworld");
  }
  Conn::make_fiber = &fiber::Fiber::Create;
}

TEST(Server, ListenErrors) {
  Server first(":", TestHandler);
  ASSERT_FALSE(first.Listen());
  std::string port = std::to_string(first.Port());
  Server second(":" + port, TestHandler);
  Error err = second.Listen();
  EXPECT_EQ(err.text().rfind("listen tcp :" + port + ": bind: ", 0), 0u) << err.text();

  EXPECT_EQ(Server(":no-such-service", TestHandler).Listen(),
            Error("listen tcp: lookup tcp/no-such-service: unknown port"));
  EXPECT_EQ(Server(":65536", TestHandler).Listen(),
            Error("listen tcp: address 65536: invalid port"));

  // A service name is looked up; port 80 itself may be taken or forbidden.
  Server named(":http", TestHandler);
  Error named_err = named.Listen();
  if (named_err) {
    EXPECT_EQ(named_err.text().rfind("listen tcp :http: bind: ", 0), 0u) << named_err.text();
  } else {
    EXPECT_EQ(named.Port(), 80);
  }
}

}  // namespace
}  // namespace tavrelin::http

namespace tavrelin::http {
namespace {

TEST(Server, WriteFile) {
  std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-server_test_file.txt";
  std::string content;
  // Long enough that the whole file goes out as a file region, while the
  // 100-byte range is copied.
  while (content.size() <= ConnWriter::kCopiedFile) {
    content += "line " + std::to_string(content.size()) + "\n";
  }
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
  TestServer server([&](ResponseWriter& w, Request& r) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
      ErrorResponse(w, "open failed", 500);
      return;
    }
    if (r.path == "/sized") {
      w.header().Set("Content-Length", "100");
      w.header().Set("Content-Type", "text/plain");
      Error err = w.WriteFile(fd, 10, 100);
      if (err) ADD_FAILURE() << err.text();
    } else {
      w.header().Set("Content-Type", "text/plain");
      Put(w, "pre:");
      Error err = w.WriteFile(fd, 0, content.size());
      if (err) ADD_FAILURE() << err.text();
    }
    ::close(fd);
  });
  EXPECT_EQ(
      RoundTrip(server.port(), Get("/sized") + Get("/sized")),
      "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nContent-Type: text/plain\r\nDate: X\r\n\r\n" +
          content.substr(10, 100) +
          "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nContent-Type: text/plain\r\nDate: "
          "X\r\n\r\n" +
          content.substr(10, 100));
  char size[16];
  std::snprintf(size, sizeof size, "%x", static_cast<unsigned>(content.size()));
  EXPECT_EQ(RoundTrip(server.port(), Get("/chunked")),
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nDate: X\r\nTransfer-Encoding: "
            "chunked\r\n\r\n4\r\npre:\r\n" +
                std::string(size) + "\r\n" + content + "\r\n0\r\n\r\n");
  std::remove(path.c_str());
}

// An answer of several send turns goes out in turns, each byte once and in
// order: from memory in one write, and from a file, to a client that reads
// at once and to one that waits before it reads.
TEST(Server, AnswersLongerThanASendTurn) {
  std::string content;
  for (size_t i = 0; content.size() < 2 * kSendTurn + 12345; ++i) {
    content += std::to_string(i) + ",";
  }
  std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-server_test_turns.bin";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
  TestServer server([&](ResponseWriter& w, Request& r) {
    w.header().Set("Content-Length", std::to_string(content.size() - 7));
    if (r.path == "/memory") {
      Put(w, std::string_view(content).substr(7));
      return;
    }
    int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    if (Error err = w.WriteFile(fd, 7, content.size() - 7)) ADD_FAILURE() << err.text();
    ::close(fd);
  });
  for (const char* target : {"/memory", "/file"}) {
    for (bool slow : {false, true}) {
      SCOPED_TRACE(std::string(target) + (slow ? ", slow reader" : ""));
      Client c(server.port());
      c.Send(Get(target) + Get(target));
      if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      c.CloseWrite();
      std::string got = c.ReadAll();
      std::string head =
          "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(content.size() - 7) + "\r\n";
      std::string body = content.substr(7);
      ASSERT_EQ(got.size(), 2 * (got.find("\r\n\r\n") + 4 + body.size()));
      size_t second = got.size() / 2;
      EXPECT_EQ(got.substr(0, head.size()), head);
      EXPECT_TRUE(got.compare(second - body.size(), body.size(), body) == 0);
      EXPECT_TRUE(got.compare(got.size() - body.size(), body.size(), body) == 0);
    }
  }
  std::remove(path.c_str());
}

// Connections that wait together to be accepted, more of them than one
// accept takes at once, are all served.
TEST(Server, ConnectionsWaitingTogetherAreAllServed) {
  Server server(":", [](ResponseWriter& w, Request& r) { Put(w, r.path); });
  ASSERT_FALSE(server.Listen());
  std::vector<std::unique_ptr<Client>> clients;
  std::vector<std::string> paths;
  for (int i = 0; i < 150; ++i) paths.push_back(std::string("/").append(std::to_string(i)));
  for (const std::string& path : paths) {
    clients.push_back(std::make_unique<Client>(server.Port()));
    clients.back()->Send(Get(path));
    clients.back()->CloseWrite();
  }
  Error served;
  std::thread serving([&] { served = server.Serve(); });
  for (size_t i = 0; i < paths.size(); ++i) {
    std::string got = clients[i]->ReadAll();
    EXPECT_TRUE(got.ends_with("\r\n\r\n" + paths[i])) << got;
  }
  server.Stop();
  serving.join();
  EXPECT_FALSE(served) << served.text();
}

}  // namespace
}  // namespace tavrelin::http
