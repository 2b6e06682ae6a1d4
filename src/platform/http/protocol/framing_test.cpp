// Framing: the verdict on a connection after an exchange and the answer's delimitation, over
// tables of exchange facts.
#include "platform/http/protocol/framing.h"

#include <gtest/gtest.h>

namespace tavrelin::http {
namespace {

// The one verdict on a connection after an exchange: each fact alone, and
// the facts that decide between closing and lingering together.
TEST(AfterExchange, Table) {
  struct Case {
    const char* name;
    KeepAliveFacts facts;
    After want;
  };
  auto with = [](auto change) {
    KeepAliveFacts f;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"HTTP/1.1 plain", {}, After::kKeep},
      {"client says close", with([](auto& f) { f.request_says_close = true; }), After::kClose},
      {"handler says close", with([](auto& f) { f.answer_says_close = true; }), After::kClose},
      {"close asked", with([](auto& f) { f.close_asked = true; }), After::kClose},
      {"HTTP/1.0 plain", with([](auto& f) { f.request_11 = false; }), After::kClose},
      {"HTTP/1.0 keep-alive", with([](auto& f) {
         f.request_11 = false;
         f.request_says_keep_alive = true;
       }),
       After::kKeep},
      {"HTTP/1.0 keep-alive, body until close", with([](auto& f) {
         f.request_11 = false;
         f.request_says_keep_alive = true;
         f.body_until_close = true;
       }),
       After::kClose},
      {"keep-alive beside close", with([](auto& f) {
         f.request_says_keep_alive = true;
         f.request_says_close = true;
       }),
       After::kClose},
      {"body short of its length", with([](auto& f) { f.body_short = true; }), After::kClose},
      {"send failed", with([](auto& f) { f.send_failed = true; }), After::kClose},
      {"send failed, input unread", with([](auto& f) {
         f.send_failed = true;
         f.input_unread = true;
       }),
       After::kClose},
      {"request body broken", with([](auto& f) { f.request_body_broken = true; }), After::kLinger},
      {"request body left unread", with([](auto& f) { f.body_left = true; }), After::kLinger},
      {"head refused", with([](auto& f) { f.refused = true; }), After::kLinger},
      {"input unread on a connection that goes on", with([](auto& f) { f.input_unread = true; }),
       After::kKeep},
      {"close asked, input unread", with([](auto& f) {
         f.close_asked = true;
         f.input_unread = true;
       }),
       After::kLinger},
      {"HTTP/1.0, next request already sent", with([](auto& f) {
         f.request_11 = false;
         f.input_unread = true;
       }),
       After::kLinger},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AfterExchange(c.facts), c.want) << c.name;
    EXPECT_EQ(KeepAlive(c.facts), c.want == After::kKeep) << c.name;
  }
}

TEST(DecideFraming, Table) {
  using Body = Framing::Body;
  struct Case {
    const char* name;
    FramingFacts facts;
    Body body;
    std::optional<uint64_t> add_length;
    bool add_chunked, omit_length, omit_te;
  };
  auto with = [](auto change) {
    FramingFacts f;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"whole body in hand", with([](auto& f) {
         f.ended = true;
         f.held = 5;
       }),
       Body::kLength, 5, false, false, false},
      {"empty body in hand", with([](auto& f) { f.ended = true; }), Body::kLength, 0, false, false,
       false},
      {"handler's length",
       with([](auto& f) { f.declared = 10; }),
       Body::kLength,
       {},
       false,
       false,
       false},
      {"streamed, HTTP/1.1", {}, Body::kChunked, {}, true, false, false},
      {"streamed, HTTP/1.0",
       with([](auto& f) { f.request_11 = false; }),
       Body::kUntilClose,
       {},
       false,
       false,
       false},
      {"handler's chunked beats its length",
       with([](auto& f) {
         f.answer_has_te = f.answer_chunked = true;
         f.declared = 10;
       }),
       Body::kChunked,
       {},
       false,
       true,
       false},
      {"handler's chunked to HTTP/1.0", with([](auto& f) {
         f.answer_has_te = f.answer_chunked = true;
         f.request_11 = false;
         f.ended = true;
         f.held = 3;
       }),
       Body::kLength, 3, false, false, true},
      {"handler's other encoding", with([](auto& f) {
         f.answer_has_te = true;
         f.ended = true;
         f.held = 3;
       }),
       Body::kLength, 3, false, false, true},
      {"204 drops the length",
       with([](auto& f) {
         f.status = 204;
         f.declared = 10;
       }),
       Body::kNone,
       {},
       false,
       true,
       false},
      {"304",
       with([](auto& f) {
         f.status = 304;
         f.ended = true;
       }),
       Body::kNone,
       {},
       false,
       true,
       false},
      {"HEAD with the handler's length",
       with([](auto& f) {
         f.head_request = true;
         f.declared = 10;
       }),
       Body::kNone,
       {},
       false,
       false,
       false},
      {"HEAD whose handler wrote the body", with([](auto& f) {
         f.head_request = true;
         f.ended = true;
         f.held = 7;
       }),
       Body::kNone, 7, false, false, false},
      {"HEAD whose handler wrote nothing",
       with([](auto& f) {
         f.head_request = true;
         f.ended = true;
       }),
       Body::kNone,
       {},
       false,
       false,
       false},
      {"HEAD still streaming",
       with([](auto& f) { f.head_request = true; }),
       Body::kNone,
       {},
       false,
       false,
       false},
      {"HEAD with the handler's chunked",
       with([](auto& f) {
         f.head_request = true;
         f.answer_has_te = f.answer_chunked = true;
       }),
       Body::kNone,
       {},
       false,
       false,
       true},
  };
  for (const Case& c : cases) {
    Framing got = DecideFraming(c.facts);
    EXPECT_EQ(got.body, c.body) << c.name;
    EXPECT_EQ(got.add_length, c.add_length) << c.name;
    EXPECT_EQ(got.add_chunked, c.add_chunked) << c.name;
    EXPECT_EQ(got.omit_content_length, c.omit_length) << c.name;
    EXPECT_EQ(got.omit_transfer_encoding, c.omit_te) << c.name;
  }
}

TEST(ConnectionField, Table) {
  struct Case {
    bool request_11, keep_alive, answer_says_close;
    std::string_view want;
  };
  const Case cases[] = {
      {true, true, false, ""},   {true, false, false, "close"},
      {true, false, true, ""},   {false, true, false, "keep-alive"},
      {false, false, false, ""}, {false, false, true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectionField(c.request_11, c.keep_alive, c.answer_says_close), c.want)
        << c.request_11 << c.keep_alive << c.answer_says_close;
  }
}

}  // namespace
}  // namespace tavrelin::http
