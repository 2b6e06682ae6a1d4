// JudgeHead over a table of request heads.
#include "platform/http/protocol/head_verdict.h"

#include <initializer_list>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace tavrelin::http {
namespace {

Request Head(int major, int minor, std::string method,
             std::initializer_list<std::pair<const char*, const char*>> fields) {
  Request r;
  r.method = std::move(method);
  r.proto_major = major;
  r.proto_minor = minor;
  for (const auto& [name, value] : fields) r.header.Add(name, value);
  return r;
}

TEST(JudgeHead, Table) {
  struct Case {
    const char* name;
    Request req;
    bool target_ok;
    int status;
    bool expect_continue, close_after;
  };
  const Case cases[] = {
      {"plain HTTP/1.1", Head(1, 1, "GET", {{"Host", "x"}}), true, 0, false, false},
      {"HTTP/1.0 needs no Host", Head(1, 0, "GET", {}), true, 0, false, false},
      {"HTTP/2 in text", Head(2, 0, "GET", {{"Host", "x"}}), true, 505, false, false},
      {"HTTP/0.9", Head(0, 9, "GET", {}), true, 505, false, false},
      {"no Host", Head(1, 1, "GET", {}), true, 400, false, false},
      {"CONNECT names its host in the target", Head(1, 1, "CONNECT", {}), true, 0, false, false},
      {"two Hosts", Head(1, 1, "GET", {{"Host", "a"}, {"host", "b"}}), true, 400, false, false},
      {"two Hosts on HTTP/1.0", Head(1, 0, "GET", {{"Host", "a"}, {"Host", "b"}}), true, 400, false,
       false},
      {"bad target", Head(1, 1, "GET", {{"Host", "x"}}), false, 400, false, false},
      {"version beats target", Head(3, 0, "GET", {}), false, 505, false, false},
      {"chunked", Head(1, 1, "POST", {{"Host", "x"}, {"Transfer-Encoding", "chunked"}}), true, 0,
       false, false},
      {"chunked in capitals", Head(1, 1, "POST", {{"Host", "x"}, {"Transfer-Encoding", "Chunked"}}),
       true, 0, false, false},
      {"chunked beside a length",
       Head(1, 1, "POST",
            {{"Host", "x"}, {"Transfer-Encoding", "chunked"}, {"Content-Length", "3"}}),
       true, 400, false, false},
      {"gzip", Head(1, 1, "POST", {{"Host", "x"}, {"Transfer-Encoding", "gzip"}}), true, 501, false,
       false},
      {"gzip, chunked", Head(1, 1, "POST", {{"Host", "x"}, {"Transfer-Encoding", "gzip, chunked"}}),
       true, 501, false, false},
      {"two encoding fields",
       Head(1, 1, "POST",
            {{"Host", "x"}, {"Transfer-Encoding", "chunked"}, {"Transfer-Encoding", "chunked"}}),
       true, 501, false, false},
      {"chunked on HTTP/1.0 closes after", Head(1, 0, "POST", {{"Transfer-Encoding", "chunked"}}),
       true, 0, false, true},
      {"100-continue", Head(1, 1, "POST", {{"Host", "x"}, {"Expect", "100-continue"}}), true, 0,
       true, false},
      {"100-continue on HTTP/1.0 is not awaited", Head(1, 0, "POST", {{"Expect", "100-continue"}}),
       true, 0, false, false},
  };
  for (const Case& c : cases) {
    HeadVerdict v = JudgeHead(c.req, c.target_ok);
    EXPECT_EQ(v.status, c.status) << c.name;
    EXPECT_EQ(v.status != 0, !v.message.empty()) << c.name;
    EXPECT_EQ(v.expect_continue, c.expect_continue) << c.name;
    EXPECT_EQ(v.close_after, c.close_after) << c.name;
  }
}

}  // namespace
}  // namespace tavrelin::http
