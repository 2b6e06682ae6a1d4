// Hostile requests against the real program: oversized and malformed heads,
// fields, trailers and framing. Each is answered or ends its own connection,
// and the program goes on serving everyone else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

constexpr size_t kMiB = 1 << 20;

// Chunked is a chunked request for `target` whose body is `body` and whose
// trailer holds `trailer` (a whole field line without its CRLF).
std::string Chunked(const std::string& target, const std::string& body,
                    const std::string& trailer) {
  char size[20];
  std::snprintf(size, sizeof size, "%zx", body.size());
  return "POST " + target +
         " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
         "Transfer-Encoding: chunked\r\n\r\n" +
         size + "\r\n" + body + "\r\n0\r\n" + trailer + "\r\n\r\n";
}

std::string Get(const std::string& target, const std::string& fields = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + fields + "\r\n";
}

// Fields is `n` distinct short fields.
std::string Fields(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += "F" + std::to_string(i) + ":\r\n";
  return out;
}

class RobustnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = StaticDir();
    dir->Write("hello.txt", "hello");
    s_ = Serve({}, std::move(dir));
    ASSERT_TRUE(s_.program);
  }

  // StillServes tells whether a plain request on a new connection is
  // answered as usual.
  bool StillServes() {
    Response r = Exchange(s_.port, Get("/static/hello.txt"));
    return r.status == 200 && r.body == "hello";
  }

  Served s_;
};

TEST_F(RobustnessTest, OversizedAndMalformedRequests) {
  const std::string key = R"({"key":"VK_A"})";
  const std::string v65533(65533, 'v'), v65534(65534, 'v'), v1m(kMiB, 'v');
  const std::string n65533(65533, 'n'), n65534(65534, 'n'), n1m(kMiB, 'n');
  struct Case {
    std::string name;
    std::string request;
    int status;
  } cases[] = {
      // A field value at, just past and far past 64 KiB.
      {"value 65,533", Get("/static/hello.txt", "Cookie: " + v65533 + "\r\n"), 200},
      {"value 65,534", Get("/static/hello.txt", "Cookie: " + v65534 + "\r\n"), 200},
      {"value 64 KiB", Get("/", "X-A: " + std::string(65536, 'v') + "\r\n"), 200},
      {"value 64 KiB + 1", Get("/", "X-A: " + std::string(65537, 'v') + "\r\n"), 431},
      {"value 1 MiB", Get("/", "X-A: " + v1m + "\r\n"), 431},
      {"Content-Type 65,534 on /api",
       "POST /api HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nContent-Type: " + v65534 + "\r\n\r\n",
       415},
      {"Range 65,534",
       Get("/static/hello.txt", "Range: bytes=0-0" + std::string(65521, ' ') + ",0-0\r\n"), 206},
      // A field name of the same sizes.
      {"name 65,533", Get("/", n65533 + ": x\r\n"), 200},
      {"name 65,534", Get("/", n65534 + ": x\r\n"), 200},
      {"name 64 KiB + 1", Get("/", std::string(65537, 'n') + ": x\r\n"), 431},
      {"name 1 MiB", Get("/", n1m + ": x\r\n"), 431},
      // Trailers on answers that wait for the handler to end.
      {"trailer 65,533 on /api", Chunked("/api", key, "X-T: " + v65533), 200},
      {"trailer 65,534 on /api", Chunked("/api", key, "X-T: " + v65534), 200},
      {"trailer 1 MiB on /api", Chunked("/api", key, "X-T: " + v1m), 200},
      {"trailer name 65,534 on /api", Chunked("/api", key, n65534 + ": x"), 200},
      {"trailer 65,534 on a 404", Chunked("/nothing", "x", "X-T: " + v65534), 404},
      {"trailer 64 KiB + 1 on a 404", Chunked("/nothing", "x", "X-T: " + std::string(65537, 'v')),
       404},
      {"trailer 1 MiB on a 404", Chunked("/nothing", "x", "X-T: " + v1m), 404},
      {"trailer 65,534 on /", Chunked("/", "x", "X-T: " + v65534), 200},
      {"trailer 1 MiB on /", Chunked("/", "x", n1m + ": x"), 200},
      {"trailer 65,534 on a redirect", Chunked("/static", "x", "X-T: " + v65534), 301},
      // The request line.
      {"target 65,534", Get("/" + std::string(65533, 't')), 404},
      {"target 1 MiB", Get("/" + std::string(kMiB, 't')), 431},
      {"method 65,534", std::string(65534, 'M') + " / HTTP/1.1\r\nHost: x\r\n\r\n", 200},
      {"version 65,534", "GET / HTTP/1." + std::string(65534, '1') + "\r\nHost: x\r\n\r\n", 400},
      // Many fields.
      {"100,000 distinct fields", Get("/", Fields(100000)), 200},
      {"100,000 of one field",
       Get("/",
           [] {
             std::string f;
             for (int i = 0; i < 100000; ++i) f += "A: b\r\n";
             return f;
           }()),
       200},
      {"fields past 1 MiB", Get("/", Fields(150000)), 431},
      // Malformed heads and framing.
      {"bare LF", "GET / HTTP/1.1\nHost: x\n\n", 400},
      {"space before colon", Get("/", "X-A : b\r\n"), 400},
      {"folded value", Get("/", "X-A: b\r\n c\r\n"), 200},
      {"long folded value",
       Get(
           "/", "X-A: b\r\n" +
                    [] {
                      std::string f;
                      for (int i = 0; i < 2000; ++i) f += " continued\r\n";
                      return f;
                    }()),
       431},
      {"huge Content-Length",
       "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999999999999999\r\n\r\n", 400},
      {"negative Content-Length", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", 400},
      {"huge chunk size",
       "POST /api HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
       "Transfer-Encoding: chunked\r\n\r\nffffffffffffffffffff\r\nx\r\n",
       400},
      {"chunk size with garbage",
       "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5zz\r\nhello\r\n0\r\n\r\n",
       200},
      {"chunk extension 1 MiB",
       "POST /api HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
       "Transfer-Encoding: chunked\r\n\r\n5;" +
           std::string(kMiB, 'e') + "\r\n",
       400},
      {"binary garbage", std::string("\x16\x03\x01\x00\xff\r\n\r\n", 9), 400},
  };
  for (const Case& c : cases) {
    Response r = Exchange(s_.port, c.request);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.status_line;
    ASSERT_TRUE(StillServes()) << "after " << c.name << "\n"
                               << s_.program->Stdout().substr(0, 2000);
  }
  EXPECT_EQ(s_.program->Stderr().find("terminate"), std::string::npos) << s_.program->Stderr();
}

}  // namespace
}  // namespace e2e
