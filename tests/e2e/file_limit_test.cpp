// The program at its open-file limit: started under a low `ulimit -n`, its
// descriptors are used up by the files it keeps open, and a static file that
// exists but cannot be opened for want of a descriptor is answered 500, never
// 404; a file it holds open is still served. Connections idle between
// requests give way to new ones when descriptors run out, so that they
// cannot keep a key command out; one with a request in progress never does.
#include <dirent.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

constexpr int kFileLimit = 64;

// OpenDescriptors counts the descriptors of process `pid` that take up one
// of the numbers below the limit (one it inherited above it takes none).
int OpenDescriptors(pid_t pid) {
  DIR* d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (d == nullptr) return -1;
  int n = 0;
  while (struct dirent* e = readdir(d)) {
    if (e->d_name[0] != '.' && std::stoi(e->d_name) < kFileLimit) ++n;
  }
  closedir(d);
  return n;
}

// StartAtFileLimit runs the program with kFileLimit descriptors, serving
// `dir` on `port`. One CPU keeps its own descriptors (one event loop) few.
std::unique_ptr<Program> StartAtFileLimit(int port, const std::string& dir) {
  return Program::StartCommand(
      {"/bin/sh", "-c", "ulimit -n " + std::to_string(kFileLimit) + " && exec taskset -c 0 \"$@\"",
       "sh", BinaryPath(), "-debug", "-port", std::to_string(port), "-static-path", dir});
}

std::string Get(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
}

TEST(FileLimitTest, AnExistingFileWithoutADescriptorLeftIs500) {
  // More files than the program has descriptors for. It keeps the
  // descriptors of the files it served open (up to 64 files, more than
  // the limit leaves it), so asking for them one after the other on one
  // connection uses every descriptor up without a new connection.
  constexpr int kFiles = kFileLimit + 16;
  auto dir = StaticDir();
  for (int i = 0; i < kFiles; ++i) dir->Write("f" + std::to_string(i), "file " + std::to_string(i));
  const int port = NextPort();
  std::unique_ptr<Program> program = StartAtFileLimit(port, dir->path());
  ASSERT_NE(program, nullptr);
  ASSERT_TRUE(program->WaitForStdout("Server started at")) << program->Stderr();
  std::unique_ptr<Connection> client = Connection::Connect(port);
  ASSERT_NE(client, nullptr);

  int first_refused = -1;
  for (int i = 0; i < kFiles && first_refused < 0; ++i) {
    Response r;
    ASSERT_TRUE(client->Send(Get("/static/f" + std::to_string(i))) && client->ReadResponse(&r))
        << i;
    if (r.status == 200) {
      EXPECT_EQ(r.body, "file " + std::to_string(i));
      continue;
    }
    first_refused = i;
    EXPECT_EQ(OpenDescriptors(program->pid()), kFileLimit);
    EXPECT_EQ(r.status, 500) << "f" << i;
    EXPECT_EQ(r.body, "500 Internal Server Error\n");
    EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
  }
  ASSERT_GT(first_refused, 0) << "the program never ran out of descriptors";

  // Every file after it is refused alike; one that it holds is served.
  Response next, held;
  ASSERT_TRUE(client->Send(Get("/static/f" + std::to_string(first_refused + 1))) &&
              client->ReadResponse(&next));
  EXPECT_EQ(next.status, 500);
  ASSERT_TRUE(client->Send(Get("/static/f0")) && client->ReadResponse(&held));
  EXPECT_EQ(held.status, 200);
  EXPECT_EQ(held.body, "file 0");
}

TEST(FileLimitTest, IdleConnectionsGiveWayToAKeyCommand) {
  // UndefinedBehaviorSanitizer checks a pointer's dynamic type through a
  // pipe of its own: with every descriptor taken, it reports types that are
  // sound as broken.
  if (std::getenv("UBSAN_OPTIONS")) GTEST_SKIP() << "a sanitizer that needs descriptors";
  const int port = NextPort();
  auto dir = StaticDir();
  dir->Write("small", "small file");
  std::unique_ptr<Program> program = StartAtFileLimit(port, dir->path());
  ASSERT_NE(program, nullptr);
  ASSERT_TRUE(program->WaitForStdout("Server started at")) << program->Stderr();

  // A key command whose body has not all come: a request in progress.
  const std::string key = R"({"key":"VK_MEDIA_PLAY_PAUSE"})";
  std::unique_ptr<Connection> pending = Connection::Connect(port);
  ASSERT_NE(pending, nullptr);
  ASSERT_TRUE(pending->Send(
      "POST /api HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
      std::to_string(key.size()) + "\r\n\r\n" + key.substr(0, 5)));
  // 60 connections that were answered once and then idle: more than the
  // descriptors left, so the later ones get in as earlier ones give way.
  std::vector<std::unique_ptr<Connection>> idle;
  for (int i = 0; i < 60; ++i) {
    idle.push_back(Connection::Connect(port));
    ASSERT_NE(idle.back(), nullptr) << i;
    Response r;
    ASSERT_TRUE(idle.back()->Send(Get("/static/small")) && idle.back()->ReadResponse(&r)) << i;
    EXPECT_EQ(r.status, 200) << i;
  }
  // The first of them, idle longest, gave way.
  EXPECT_TRUE(idle.front()->WaitClosed());

  Response fresh = PostKey(port, key);
  EXPECT_EQ(fresh.status, 200);
  // The request in progress was left alone and completes.
  Response finished;
  ASSERT_TRUE(pending->Send(key.substr(5)) && pending->ReadResponse(&finished));
  EXPECT_EQ(finished.status, 200);
  // The most recent idle connection still goes on.
  Response again;
  ASSERT_TRUE(idle.back()->Send(Get("/static/small")) && idle.back()->ReadResponse(&again));
  EXPECT_EQ(again.status, 200);
}

}  // namespace
}  // namespace e2e
