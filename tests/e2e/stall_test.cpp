// Clients that stall, against the real program: for each way a client can
// stop part-way (a body that never comes, a "100 Continue" never taken up,
// answers never read), more of them at once than the server has threads.
// Key commands must still be answered at once, on a fresh connection and
// on one opened before the stalls began.
#include <netinet/in.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace e2e {
namespace {

constexpr char kKey[] = R"({"key":"VK_MEDIA_PLAY_PAUSE"})";

// StalledSocket is a client that sends its bytes and then does nothing: it
// reads nothing (its receive buffer is small) and sends no more.
class StalledSocket {
 public:
  StalledSocket(int port, const std::string& bytes) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int small = 4096;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    for (size_t sent = 0; ok_ && sent < bytes.size();) {
      ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) ok_ = false;
      sent += n > 0 ? static_cast<size_t>(n) : 0;
    }
  }
  ~StalledSocket() { close(fd_); }
  StalledSocket(const StalledSocket&) = delete;
  StalledSocket& operator=(const StalledSocket&) = delete;
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string KeyRequest() {
  return "POST /api HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(sizeof kKey - 1) + "\r\n\r\n" + kKey;
}

// ThreadCap is the program's cap on serving threads: one per CPU it may use
// and 64 more.
int ThreadCap() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  return cpus + 64;
}

// CpuTicks is the CPU time that process `pid` has used, in clock ticks.
long CpuTicks(pid_t pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return -1;
  char buf[1024];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  // Fields 14 and 15, utime and stime, counted after the parenthesised name.
  const char* p = std::strrchr(buf, ')');
  long utime = 0, stime = 0;
  if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime,
                        &stime) != 2) {
    return -1;
  }
  return utime + stime;
}

// Settle waits until the program has taken up every stalled client: its
// CPU time stops growing.
void Settle(pid_t pid) {
  long last = CpuTicks(pid);
  for (int quiet = 0, i = 0; quiet < 3 && i < 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    long now = CpuTicks(pid);
    quiet = now == last ? quiet + 1 : 0;
    last = now;
  }
}

// kAnswered bounds the wait for a key command: a stalled server answers
// none until the stalled clients go; one that is not stalled answers in
// well under it.
constexpr auto kAnswered = std::chrono::seconds(1);

TEST(StallTest, KeyCommandsAnsweredWhileClientsStall) {
  // Hundreds of connections at once: the program inherits the limit.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  auto dir = StaticDir("<!DOCTYPE html><p>" + std::string(100 << 10, 'p') + "</p>\n");
  dir->Write("site.css", std::string(2048, 'c'));
  dir->Write("big.bin", std::string(16 << 20, 'b'));
  Served s = Serve({}, std::move(dir));
  ASSERT_TRUE(s.program);
  const std::string post_json =
      "POST /api HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
  const std::string get = "GET /static/big.bin HTTP/1.1\r\nHost: x\r\n";
  struct Kind {
    const char* name;
    std::string bytes;
  } kinds[] = {
      {"page request whose announced body never comes",
       "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n"},
      {"chunked body after a 404, never ended",
       "GET /static/missing HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc"},
      {"key command body over 64 KiB, stalled",
       post_json + "Content-Length: 100000\r\n\r\n{\"key\":\"VK"},
      {"chunked key command, stalled",
       post_json + "Transfer-Encoding: chunked\r\n\r\n20\r\n{\"key\":\"VK"},
      {"key command awaiting 100 Continue, body never sent",
       post_json + "Expect: 100-continue\r\nContent-Length: 30\r\n\r\n"},
      {"4 pipelined page loads, never read", Repeat("GET / HTTP/1.1\r\nHost: x\r\n\r\n", 4)},
      {"400 pipelined style sheets, never read",
       Repeat("GET /static/site.css HTTP/1.1\r\nHost: x\r\n\r\n", 400)},
      {"range answer of several parts, never read",
       get + "Range: bytes=0-999999,2000000-5999999,8000000-\r\n\r\n"},
      {"file answer, never read", get + "\r\n"},
  };
  const int count = ThreadCap() + 8;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    // A connection that has served a key command and is kept open.
    auto before = Connection::Connect(s.port);
    ASSERT_TRUE(before);
    Response first;
    ASSERT_TRUE(before->Send(KeyRequest()));
    ASSERT_TRUE(before->ReadResponse(&first));
    std::vector<std::unique_ptr<StalledSocket>> stalled;
    for (int i = 0; i < count; ++i) {
      stalled.push_back(std::make_unique<StalledSocket>(s.port, k.bytes));
      ASSERT_TRUE(stalled.back()->ok()) << i;
    }
    Settle(s.program->pid());
    auto start = std::chrono::steady_clock::now();
    Response fresh = PostKey(s.port, kKey);
    auto fresh_took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(fresh.status, 200);
    EXPECT_LT(fresh_took, kAnswered);
    start = std::chrono::steady_clock::now();
    Response old;
    ASSERT_TRUE(before->Send(KeyRequest()));
    EXPECT_TRUE(before->ReadResponse(&old));
    auto old_took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(old.status, 200);
    EXPECT_LT(old_took, kAnswered);
  }
}

}  // namespace
}  // namespace e2e
