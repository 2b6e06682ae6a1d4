// The key command endpoint and the routing around it, over real sockets,
// with the trace keyboard showing what was tapped.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "harness.h"

namespace e2e {
namespace {

constexpr char kPolicy[] =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:;";

const std::vector<std::string> kTapA = {"keybd_event(0x1E, 0x9E, 0x8, 0)",
                                        "keybd_event(0x1E, 0x9E, 0xA, 0)"};
const std::vector<std::string> kTapVolumeUp = {"keybd_event(0xAF, 0x2F, 0x0, 0)",
                                               "keybd_event(0xAF, 0x2F, 0x2, 0)"};

class ApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_ = Serve();
    ASSERT_TRUE(s_.program);
  }

  // Taps returns the trace lines after waiting until `count` have appeared.
  std::vector<std::string> Taps(size_t count) {
    for (int i = 0; i < 200 && TraceLines(s_.program->Stderr()).size() < count; ++i) {
      std::this_thread::sleep_for(10ms);
    }
    return TraceLines(s_.program->Stderr());
  }

  void ExpectError(const Response& r, int status, const std::string& message) {
    EXPECT_EQ(r.status, status) << message;
    EXPECT_EQ(r.body, message + "\n");
    EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(r.Header("Content-Security-Policy"), kPolicy);
  }

  Served s_;
};

TEST_F(ApiTest, TapsTheNamedKeyWithAnyMethod) {
  for (const char* method : {"POST", "GET", "PUT", "DELETE"}) {
    std::string body = R"({"key":"VK_A"})";
    Response r = Exchange(s_.port, std::string(method) +
                                       " /api HTTP/1.1\r\nHost: x\r\n"
                                       "content-type: application/json\r\nContent-Length: " +
                                       std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(r.status, 200) << method;
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r.Header("Content-Length"), "0");
    EXPECT_EQ(r.Header("Content-Security-Policy"), kPolicy);
  }
  std::vector<std::string> want;
  for (int i = 0; i < 4; ++i) want.insert(want.end(), kTapA.begin(), kTapA.end());
  EXPECT_EQ(Taps(8), want);
}

TEST_F(ApiTest, FailuresGetTheirExactAnswersAndTapNothing) {
  struct Case {
    std::string content_type, body;
    int status;
    std::string message;
  } cases[] = {
      {"application/json; charset=utf-8", R"({"key":"VK_A"})", 415,
       "Content Type is not application/json"},
      {"APPLICATION/JSON", R"({"key":"VK_A"})", 415, "Content Type is not application/json"},
      {"", R"({"key":"VK_A"})", 415, "Content Type is not application/json"},
      {"application/json", "", 400, "Bad Request EOF"},
      {"application/json", " \r\n\t ", 400, "Bad Request EOF"},
      {"application/json", R"({"key":"VK_A")", 400, "Bad Request unexpected EOF"},
      {"application/json", R"({key:"VK_A"})", 400,
       "Bad Request invalid character 'k' looking for beginning of object key string"},
      {"application/json", R"({"key" "VK_A"})", 400,
       "Bad Request invalid character '\"' after object key"},
      {"application/json", R"(['x'])", 400,
       "Bad Request invalid character '\\'' looking for beginning of value"},
      {"application/json", R"({"key":5})", 400, "Bad Request. Wrong Type provided for field key"},
      {"application/json", R"({"key":{"a":[1]}})", 400,
       "Bad Request. Wrong Type provided for field key"},
      {"application/json", R"("VK_A")", 400, "Bad Request. Wrong Type provided for field "},
      {"application/json", R"([1,2])", 400, "Bad Request. Wrong Type provided for field "},
      {"application/json", "null", 400, "Bad Request. Wrong Type provided for field "},
      {"application/json", R"({"Name":"VK_A"})", 400, "Bad Request json: unknown field \"Name\""},
      {"application/json", R"({"key":"VK_NOPE"})", 400, "unsupported key \"VK_NOPE\""},
      {"application/json", R"({"key":"vk_a"})", 400, "unsupported key \"vk_a\""},
      {"application/json", R"({"key":"VK_A\n"})", 400, "unsupported key \"VK_A\n\""},
  };
  // Right after start-up no name has been set: an empty object names "".
  ExpectError(PostKey(s_.port, "{}"), 400, "unsupported key \"\"");
  for (const Case& c : cases) {
    ExpectError(PostKey(s_.port, c.body, c.content_type), c.status, c.message);
  }
  // One good command last: its two lines are all that standard error holds,
  // so no failure above tapped anything or wrote anything else there.
  EXPECT_EQ(PostKey(s_.port, R"({"key":"VK_VOLUME_UP"})").status, 200);
  EXPECT_EQ(Taps(2), kTapVolumeUp);
  EXPECT_EQ(s_.program->Stderr(), kTapVolumeUp[0] + "\n" + kTapVolumeUp[1] + "\n");
}

TEST_F(ApiTest, AcceptedFormsOfTheKeyMember) {
  for (const char* body : {R"({"key":"VK_A"} and then anything at all {)", R"({"KEY":"VK_A"})",
                           R"(  {"Key":"VK_\u0041"})", R"({"key":"VK_B","key":"VK_A"})"}) {
    EXPECT_EQ(PostKey(s_.port, body).status, 200) << body;
  }
  EXPECT_EQ(Taps(8).size(), 8u);
  for (const std::string& line : Taps(8)) EXPECT_NE(line.find("0x1E, 0x9E"), std::string::npos);
}

TEST_F(ApiTest, CommandsWithoutANameTapTheLastNameAgain) {
  EXPECT_EQ(PostKey(s_.port, R"({"key":"VK_VOLUME_UP"})").status, 200);
  EXPECT_EQ(PostKey(s_.port, "{}").status, 200);
  EXPECT_EQ(PostKey(s_.port, R"({"key":null})").status, 200);
  // A bare null is refused, and the name survives it.
  EXPECT_EQ(PostKey(s_.port, "null").status, 400);
  EXPECT_EQ(PostKey(s_.port, "{}").status, 200);
  std::vector<std::string> want;
  for (int i = 0; i < 4; ++i) want.insert(want.end(), kTapVolumeUp.begin(), kTapVolumeUp.end());
  EXPECT_EQ(Taps(8), want);
}

TEST_F(ApiTest, AFailedCommandMayStillSetTheName) {
  ExpectError(PostKey(s_.port, R"({"key":"VK_A","Name":"VK_B"})"), 400,
              "Bad Request json: unknown field \"Name\"");
  EXPECT_EQ(Taps(0), std::vector<std::string>{});
  EXPECT_EQ(PostKey(s_.port, "{}").status, 200);
  EXPECT_EQ(Taps(2), kTapA);
}

TEST_F(ApiTest, BodyLimit) {
  // Blanks fill the whole limit: the first value never starts within it.
  std::string huge(1048576, ' ');
  huge += R"({"key":"VK_A"})";
  std::unique_ptr<Connection> c = Connection::Connect(s_.port);
  ASSERT_TRUE(c);
  c->Send("POST /api HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
          std::to_string(huge.size()) + "\r\n\r\n");
  c->Send(huge);
  Response r;
  ASSERT_TRUE(c->ReadResponse(&r));
  ExpectError(r, 400, "Bad Request http: request body too large");
  EXPECT_EQ(r.Header("Connection"), "close");
  EXPECT_TRUE(c->WaitClosed());

  // A short command followed by megabytes of anything is fine, also when
  // they are more than the sockets' buffers hold: the client sends all of
  // it before it reads the answer, so the server must read what follows.
  std::string tail(3 * 1048576, 'x');
  EXPECT_EQ(PostKey(s_.port, R"({"key":"VK_A"})" + tail).status, 200);
  EXPECT_EQ(Taps(2), kTapA);
  std::string long_tail(24 * 1048576, 'x');
  EXPECT_EQ(PostKey(s_.port, R"({"key":"VK_A"})" + long_tail).status, 200);
  EXPECT_EQ(Taps(4).size(), 4u);
}

TEST_F(ApiTest, NextRequestOnTheSameConnectionIsServedAfterAFailure) {
  std::unique_ptr<Connection> c = Connection::Connect(s_.port);
  ASSERT_TRUE(c);
  std::string bad =
      "POST /api HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "Content-Length: 5\r\n\r\n{key:";
  std::string good =
      "POST /api HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "Content-Length: 14\r\n\r\n{\"key\":\"VK_A\"}";
  c->Send(bad + good);
  Response r1, r2;
  ASSERT_TRUE(c->ReadResponse(&r1));
  ASSERT_TRUE(c->ReadResponse(&r2));
  EXPECT_EQ(r1.status, 400);
  EXPECT_EQ(r2.status, 200);
}

TEST_F(ApiTest, ConcurrentClientsTapOneAfterTheOther) {
  const char* names[] = {"VK_A", "VK_VOLUME_UP"};
  std::vector<std::thread> clients;
  for (const char* name : names) {
    clients.emplace_back([&, name] {
      for (int i = 0; i < 25; ++i) {
        PostKey(s_.port, std::string(R"({"key":")") + name + "\"}");
      }
    });
  }
  for (std::thread& t : clients) t.join();
  std::vector<std::string> lines = Taps(100);
  ASSERT_EQ(lines.size(), 100u);
  for (size_t i = 0; i < lines.size(); i += 2) {
    bool a = lines[i] == kTapA[0] && lines[i + 1] == kTapA[1];
    bool v = lines[i] == kTapVolumeUp[0] && lines[i + 1] == kTapVolumeUp[1];
    EXPECT_TRUE(a || v) << lines[i] << " / " << lines[i + 1];
  }
}

TEST_F(ApiTest, AStalledClientHoldsUpNoOtherCommand) {
  std::unique_ptr<Connection> slow = Connection::Connect(s_.port);
  ASSERT_TRUE(slow);
  slow->Send(
      "POST /api HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "Content-Length: 100\r\n\r\n{\"key\":");
  EXPECT_EQ(PostKey(s_.port, R"({"key":"VK_A"})").status, 200);
}

TEST(RouterTest, RedirectsAndBadTargets) {
  Served s = Serve();
  struct Case {
    std::string target;
    int status;
    std::string location;
  } cases[] = {
      {"/static", 301, "/static/"}, {"/static?v=2", 301, "/static/?v=2"},
      {"//api", 301, "/api"},       {"/static/../api", 301, "/api"},
      {"/./api?x", 301, "/api?x"},  {"/api/", 404, ""},
      {"/a/../", 301, "/"},
  };
  for (const Case& c : cases) {
    Response r = Exchange(s.port, "GET " + c.target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(r.status, c.status) << c.target;
    EXPECT_EQ(r.Header("Location"), c.location) << c.target;
    EXPECT_EQ(r.Header("Content-Security-Policy"), kPolicy) << c.target;
  }

  std::unique_ptr<Connection> c = Connection::Connect(s.port);
  c->Send("GET * HTTP/1.1\r\nHost: x\r\n\r\n");
  Response star;
  ASSERT_TRUE(c->ReadResponse(&star));
  EXPECT_EQ(star.status, 400);
  EXPECT_EQ(star.Header("Connection"), "close");
  EXPECT_EQ(star.body, "");
  EXPECT_EQ(star.Header("Content-Security-Policy"), kPolicy);

  // OPTIONS * is the server's own business: no policy header, no log line.
  Response options = Exchange(s.port, "OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(options.status, 200);
  EXPECT_FALSE(options.HasHeader("Content-Security-Policy"));
  EXPECT_EQ(s.program->Stdout().find("OPTIONS"), std::string::npos);
}

TEST(RouterTest, RedirectedRequestsAreLoggedTwice) {
  Served s = Serve();
  std::unique_ptr<Connection> c = Connection::Connect(s.port);
  c->Send("GET /static HTTP/1.1\r\nHost: x\r\n\r\nGET /static/ HTTP/1.1\r\nHost: x\r\n\r\n");
  Response r1, r2;
  ASSERT_TRUE(c->ReadResponse(&r1));
  ASSERT_TRUE(c->ReadResponse(&r2));
  ASSERT_TRUE(s.program->WaitForStdout("Request: GET /static/ from"));
  EXPECT_NE(s.program->Stdout().find("Request: GET /static from"), std::string::npos);
}

}  // namespace
}  // namespace e2e
