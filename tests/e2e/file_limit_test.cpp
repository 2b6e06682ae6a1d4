// The program at its open-file limit: started under a low `ulimit -n`, its
// descriptors are used up by idle connections, and a static file that exists
// but cannot be opened for want of a descriptor is answered 500, never 404;
// once descriptors come free the same file is served again.
#include <dirent.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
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

std::string Get(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
}

TEST(FileLimitTest, AnExistingFileWithoutADescriptorLeftIs500) {
  auto dir = StaticDir();
  dir->Write("first.txt", "first");
  dir->Write("later.txt", "later");
  const int port = NextPort();
  // One CPU keeps the program's own descriptors (one event loop) few.
  std::unique_ptr<Program> program = Program::StartCommand(
      {"/bin/sh", "-c", "ulimit -n " + std::to_string(kFileLimit) + " && exec taskset -c 0 \"$@\"",
       "sh", BinaryPath(), "-debug", "-port", std::to_string(port), "-static-path", dir->path()});
  ASSERT_NE(program, nullptr);
  ASSERT_TRUE(program->WaitForStdout("Server started at")) << program->Stderr();

  // The connection that asks for the file is served before the others come.
  std::unique_ptr<Connection> asker = Connection::Connect(port);
  ASSERT_NE(asker, nullptr);
  Response first;
  ASSERT_TRUE(asker->Send(Get("/static/first.txt")) && asker->ReadResponse(&first));
  ASSERT_EQ(first.status, 200);

  // Idle connections until the program holds every descriptor it may.
  std::vector<std::unique_ptr<Connection>> idle;
  for (int tries = 0; tries < 200 && OpenDescriptors(program->pid()) < kFileLimit; ++tries) {
    if (auto c = Connection::Connect(port)) idle.push_back(std::move(c));
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(OpenDescriptors(program->pid()), kFileLimit);

  Response full;
  ASSERT_TRUE(asker->Send(Get("/static/later.txt")) && asker->ReadResponse(&full));
  EXPECT_EQ(full.status, 500);
  EXPECT_EQ(full.body, "500 Internal Server Error\n");
  EXPECT_EQ(full.Header("Content-Type"), "text/plain; charset=utf-8");

  // With descriptors free again the file is there as before.
  idle.clear();
  Response again;
  for (int tries = 0; tries < 100; ++tries) {
    std::this_thread::sleep_for(20ms);
    if (OpenDescriptors(program->pid()) < kFileLimit - 4) break;
  }
  ASSERT_TRUE(asker->Send(Get("/static/later.txt")) && asker->ReadResponse(&again));
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, "later");
}

}  // namespace
}  // namespace e2e
