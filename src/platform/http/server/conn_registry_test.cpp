// Tests of the server's connection registry over real loopback sockets:
// who is last after Stop, that Stop and a late Add shut connections down
// (the client reads the end), that Stop cuts lingering closes short, and
// which idle connection gives way to a new one when descriptors run out.
#include "platform/http/server/conn_registry.h"

#include <vector>

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>

namespace tavrelin::http {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

class ConnRegistryTest : public ::testing::Test {
 protected:
  ConnRegistryTest() : acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {}

  // Connect makes a connection: the registry's side as a Conn, the client's
  // side in `*client`.
  std::unique_ptr<Conn> Connect(tcp::socket* client) {
    client->connect(acceptor_.local_endpoint());
    tcp::socket server(io_);
    acceptor_.accept(server);
    return std::make_unique<Conn>(std::move(server), "peer", host_);
  }

  // SeesEnd tells whether the client reads the end of the stream.
  static bool SeesEnd(tcp::socket& client) {
    char c;
    boost::system::error_code ec;
    asio::read(client, asio::buffer(&c, 1), ec);
    return ec == asio::error::eof;
  }

  asio::io_context io_;
  tcp::acceptor acceptor_;
  // Host is a server that the registry's connections never call on.
  struct Host final : ConnHost {
    const Handler& handler() const override { return nothing; }
    uint64_t Enter() override { return 0; }
    bool Leave(uint64_t) override { return true; }
    void End(Conn*) override {}
    bool Linger(Conn*, std::chrono::milliseconds,
                std::function<void(boost::system::error_code)>) override {
      return false;
    }
    Handler nothing = [](ResponseWriter&, Request&) {};
  } host_;
  ConnRegistry registry_;
};

TEST_F(ConnRegistryTest, LastAfterStop) {
  tcp::socket a(io_), b(io_);
  Conn* ca = registry_.Add(Connect(&a));
  Conn* cb = registry_.Add(Connect(&b));
  EXPECT_EQ(registry_.size(), 2u);
  EXPECT_FALSE(registry_.Remove(ca));  // not stopping: never "last"
  EXPECT_TRUE(SeesEnd(a));
  EXPECT_FALSE(registry_.Stop());  // b is still there
  EXPECT_TRUE(SeesEnd(b));
  EXPECT_TRUE(registry_.Remove(cb));
  EXPECT_EQ(registry_.size(), 0u);
  EXPECT_TRUE(registry_.Stop());
}

TEST_F(ConnRegistryTest, AddAfterStopShutsDown) {
  EXPECT_TRUE(registry_.Stop());
  tcp::socket a(io_);
  Conn* ca = registry_.Add(Connect(&a));
  EXPECT_TRUE(SeesEnd(a));
  EXPECT_TRUE(registry_.Remove(ca));
}

TEST_F(ConnRegistryTest, StopCutsLingeringShort) {
  tcp::socket a(io_), b(io_);
  Conn* ca = registry_.Add(Connect(&a));
  Conn* cb = registry_.Add(Connect(&b));
  boost::system::error_code ended = asio::error::would_block;
  ASSERT_TRUE(registry_.Linger(ca, std::chrono::hours(1), [&](boost::system::error_code ec) {
    ended = ec;
    registry_.Remove(ca);
  }));
  EXPECT_FALSE(registry_.Stop());
  io_.run();
  EXPECT_EQ(ended, asio::error::operation_aborted);
  EXPECT_EQ(registry_.size(), 1u);
  // After Stop a connection may not linger: the caller ends it at once.
  EXPECT_FALSE(registry_.Linger(cb, std::chrono::hours(1), [](boost::system::error_code) {}));
  EXPECT_TRUE(registry_.Remove(cb));
}

TEST(Idlest, ChoosesTheLongestIdleAndNeverABusyOne) {
  constexpr int64_t B = Conn::kBusy;
  struct Case {
    const char* name;
    std::vector<int64_t> since;
    size_t want;  // 99: none
  } cases[] = {
      {"no connections", {}, 99},
      {"all busy", {B, B, B}, 99},
      {"the only idle one", {B, 700, B}, 1},
      {"the earliest of several", {500, 300, 900}, 1},
      {"busy ones are skipped wherever they stand", {B, 400, B, 200, 600}, 3},
      {"just accepted, nothing sent yet, at time 0", {B, 0, 10}, 1},
      {"a tie goes to the first", {300, 300}, 0},
  };
  for (const Case& c : cases) {
    size_t got = Idlest(c.since);
    EXPECT_EQ(got == c.since.size() ? 99 : got, c.want) << c.name;
  }
}

TEST_F(ConnRegistryTest, TheIdlestGivesWayOneAtATime) {
  tcp::socket a(io_), b(io_);
  Conn* ca = registry_.Add(Connect(&a));
  Conn* cb = registry_.Add(Connect(&b));
  ASSERT_LT(ca->IdleSince(), cb->IdleSince());
  EXPECT_TRUE(registry_.GiveUpIdlest());
  EXPECT_TRUE(SeesEnd(a));
  // Until the given-up connection has ended, no other is given up.
  EXPECT_TRUE(registry_.GiveUpIdlest());
  EXPECT_FALSE(cb->GiveUpIdle(cb->IdleSince() + 1));  // not idle since then
  registry_.Remove(ca);
  EXPECT_TRUE(registry_.GiveUpIdlest());
  EXPECT_TRUE(SeesEnd(b));
  EXPECT_FALSE(cb->GiveUpIdle(cb->IdleSince()));  // given up already
  registry_.Remove(cb);
  EXPECT_FALSE(registry_.GiveUpIdlest());
}

}  // namespace
}  // namespace tavrelin::http
