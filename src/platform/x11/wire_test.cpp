#include "platform/x11/wire.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrelin::x11 {
namespace {

std::string Bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

TEST(Requests, AreEncodedLittleEndianAndPadded) {
  struct Case {
    const char* what;
    std::string got, want;
  };
  const Case cases[] = {
      {"set-up, no authorisation", SetupRequest("", ""),
       Bytes({'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"set-up with a cookie", SetupRequest("AB", "xyzzy"),
       Bytes({'l', 0,   11,  0,   0,   0, 2, 0, 5, 0, 0, 0,  // lengths 2 and 5
              'A', 'B', 0,   0,                              // name padded to 4
              'x', 'y', 'z', 'z', 'y', 0, 0, 0})},           // data padded to 8
      {"QueryExtension", QueryExtensionRequest("XTEST"),
       Bytes({98, 0, 4, 0, 5, 0, 0, 0, 'X', 'T', 'E', 'S', 'T', 0, 0, 0})},
      {"QueryExtension, a name of 4", QueryExtensionRequest("ABCD"),
       Bytes({98, 0, 3, 0, 4, 0, 0, 0, 'A', 'B', 'C', 'D'})},
      {"GetInputFocus", GetInputFocusRequest(), Bytes({43, 0, 1, 0})},
      {"FakeInput press", FakeKeyRequest(132, 38, true),
       Bytes({132, 2, 9, 0, 2, 38, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
              0,   0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"FakeInput release", FakeKeyRequest(140, 255, false),
       Bytes({140, 2, 9, 0, 3, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
              0,   0, 0, 0, 0, 0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Accepted is a success reply announcing key codes 8 to 255 (the rest of a
// real server's reply, vendor, formats and screens, is not read).
std::string Accepted() {
  std::string r = Bytes({1, 0, 11, 0, 0, 0, 8, 0});  // 8 words follow
  r += std::string(32, '\0');
  r[34] = 8;
  r[35] = static_cast<char>(255);
  return r;
}

TEST(ParseSetupReply, TakesTheKeyCodesOrTheServersReason) {
  std::string refused =
      Bytes({0, 21, 11, 0, 0, 0, 6, 0}) + "No protocol specified\n" + std::string(2, '\0');
  std::string authenticate = Bytes({2, 0, 0, 0, 0, 0, 2, 0}) + "more" + std::string(4, '\0');
  std::string silent = Bytes({0, 0, 11, 0, 0, 0, 0, 0});
  struct Case {
    const char* what;
    std::string reply;
    Error err;
  };
  const Case cases[] = {
      {"accepted", Accepted(), Error()},
      // The reason's length (21) leaves its line end out here.
      {"refused", refused, Error("X server refused the connection: No protocol specified")},
      {"refused, no reason", silent, Error("X server refused the connection: no reason given")},
      {"authenticate", authenticate, Error("X server wants authentication: more")},
      {"short header", Bytes({1, 0, 11}), Error("short set-up reply")},
      {"short body", Accepted().substr(0, 30), Error("short set-up reply")},
      {"unknown status", Bytes({7, 0, 0, 0, 0, 0, 0, 0}), Error("bad set-up reply")},
  };
  for (const Case& c : cases) {
    auto [setup, err] = ParseSetupReply(c.reply);
    EXPECT_EQ(err, c.err) << c.what;
    if (!err) {
      EXPECT_EQ(setup.min_keycode, 8);
      EXPECT_EQ(setup.max_keycode, 255);
    }
  }
  EXPECT_EQ(SetupReplySize(Accepted()), Accepted().size());
  EXPECT_EQ(SetupReplySize(refused), refused.size());
}

TEST(Messages, ExtraSizeAndSequence) {
  struct Case {
    const char* what;
    std::string header;
    uint64_t extra;
  };
  const Case cases[] = {
      {"error", Bytes({0, 2, 7, 0, 0xff, 0xff, 0xff, 0xff}), 0},
      {"reply", Bytes({1, 0, 7, 0, 3, 0, 0, 0}), 12},
      {"long reply", Bytes({1, 0, 7, 0, 0xff, 0xff, 0xff, 0xff}), 4 * uint64_t{0xffffffff}},
      {"core event", Bytes({34, 0, 7, 0, 5, 0, 0, 0}), 0},
      {"generic event", Bytes({35, 0, 7, 0, 2, 0, 0, 0}), 8},
      {"sent generic event", Bytes({35 | 0x80, 0, 7, 0, 2, 0, 0, 0}), 8},
      {"sent core event", Bytes({1 | 0x80, 0, 7, 0, 2, 0, 0, 0}), 0},
  };
  for (const Case& c : cases) {
    std::string message = c.header + std::string(24, '\0');
    EXPECT_EQ(MessageExtraSize(message), c.extra) << c.what;
    EXPECT_EQ(MessageSequence(message), 7) << c.what;
  }
}

TEST(ParseQueryExtensionReply, ReadsPresenceAndOpcode) {
  std::string reply = Bytes({1, 0, 1, 0, 0, 0, 0, 0, 1, 132}) + std::string(22, '\0');
  Extension e = ParseQueryExtensionReply(reply);
  EXPECT_TRUE(e.present);
  EXPECT_EQ(e.major_opcode, 132);
  reply[8] = 0;
  EXPECT_FALSE(ParseQueryExtensionReply(reply).present);
}

}  // namespace
}  // namespace tavrelin::x11
