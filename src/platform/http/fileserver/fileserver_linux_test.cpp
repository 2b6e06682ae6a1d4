// File responder tests that need POSIX features: permissions, symbolic
// links, named pipes, modification times and names Windows cannot hold.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/http/fileserver/fileserver.h"
#include "platform/http/fileserver/fileserver_test_util.h"

namespace tavrelin::http {
namespace {

using testing::MakeRequest;
using testing::Req;
using testing::TempTree;

// Result is what a request produced, possibly in another process.
struct Result {
  int status = 0;
  std::string body;
};

Result Serve(const std::string& root, const Req& q) {
  Request r = MakeRequest(q);
  std::string rest = q.path.substr(7);  // without "/static"
  ResponseRecorder w;
  ServeFile(w, r, root + "/static" + rest);
  return {w.status(), w.body()};
}

// ServeUnprivileged runs the request as an ordinary user, so that
// permissions hold even when the tests run as root.
Result ServeUnprivileged(const std::string& root, const Req& q) {
  if (geteuid() != 0) return Serve(root, q);
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    Result res = Serve(root, q);
    std::string out = std::to_string(res.status) + "\n" + res.body;
    ssize_t n = write(fds[1], out.data(), out.size());
    _exit(n == static_cast<ssize_t>(out.size()) ? 0 : 3);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  size_t nl = out.find('\n');
  if (nl == std::string::npos) return {};
  return {std::stoi(out.substr(0, nl)), out.substr(nl + 1)};
}

class FileServerLinuxTest : public ::testing::Test {
 protected:
  FileServerLinuxTest() {
    chmod(tree_.root().c_str(), 0755);
    tree_.Write("static/open.txt", "open");
    tree_.Write("static/locked.txt", "locked");
    tree_.Write("static/noexec/x.txt", "x");
    tree_.Write("static/noread/x.txt", "x");
    tree_.Write("outside/secret.txt", "SECRET");
    tree_.Mkdir("static/lockeddir");
    chmod(tree_.path("static/locked.txt").c_str(), 0);
    chmod(tree_.path("static/lockeddir").c_str(), 0);
    chmod(tree_.path("static/noexec").c_str(), 0644);
    chmod(tree_.path("static/noread").c_str(), 0311);
  }
  ~FileServerLinuxTest() override {
    chmod(tree_.path("static/lockeddir").c_str(), 0755);
    chmod(tree_.path("static/noexec").c_str(), 0755);
    chmod(tree_.path("static/noread").c_str(), 0755);
  }
  TempTree tree_;
};

TEST_F(FileServerLinuxTest, PermissionsMapTo403) {
  const struct {
    const char* path;
    int status;
    const char* body;
  } cases[] = {
      {"/static/open.txt", 200, "open"},
      {"/static/locked.txt", 403, "403 Forbidden\n"},
      {"/static/lockeddir/", 403, "403 Forbidden\n"},
      {"/static/noexec/x.txt", 403, "403 Forbidden\n"},
      {"/static/noread/", 403, "403 Forbidden\n"},
      {"/static/noread/x.txt", 200, "x"},
  };
  for (const auto& c : cases) {
    Result r = ServeUnprivileged(tree_.root(), {"GET", c.path});
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.body, c.body) << c.path;
  }
}

TEST_F(FileServerLinuxTest, SymbolicLinksAreFollowed) {
  ASSERT_EQ(symlink("open.txt", tree_.path("static/link.txt").c_str()), 0);
  ASSERT_EQ(symlink("../outside", tree_.path("static/out").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", tree_.path("static/dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop", tree_.path("static/loop").c_str()), 0);
  Result r = Serve(tree_.root(), {"GET", "/static/link.txt"});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "open");
  // A link placed in the directory by its owner is part of what is served.
  r = Serve(tree_.root(), {"GET", "/static/out/secret.txt"});
  EXPECT_EQ(r.body, "SECRET");
  EXPECT_EQ(Serve(tree_.root(), {"GET", "/static/out"}).status, 301);
  EXPECT_EQ(Serve(tree_.root(), {"GET", "/static/dangling"}).status, 404);
  EXPECT_EQ(Serve(tree_.root(), {"GET", "/static/loop"}).status, 500);

  // In a listing a link to a directory is listed as a link, without "/".
  r = Serve(tree_.root(), {"GET", "/static/"});
  EXPECT_THAT(r.body, ::testing::HasSubstr("<a href=\"out\">out</a>\n"));
}

TEST_F(FileServerLinuxTest, NamesWindowsCannotHold) {
  for (const char* name : {"q?x", "c:d", "<\">", "tab\there"})
    tree_.Write(std::string("list/") + name, "");
  Request r = MakeRequest({"GET", "/list/"});
  ResponseRecorder w;
  ServeFile(w, r, tree_.root() + "/list/");
  EXPECT_EQ(w.body(),
            "<!doctype html>\n"
            "<meta name=\"viewport\" content=\"width=device-width\">\n"
            "<pre>\n"
            "<a href=\"%3C%22%3E\">&lt;&#34;&gt;</a>\n"
            "<a href=\"./c:d\">c:d</a>\n"
            "<a href=\"q%3Fx\">q?x</a>\n"
            "<a href=\"tab%09here\">tab\there</a>\n"
            "</pre>\n");
  // Serving such a name is still refused when it holds a colon.
  EXPECT_EQ(Serve(tree_.root() + "/..", {"GET", "/static/list/c:d"}).status, 500);
  tree_.Write("static/q?x", "q");
  EXPECT_EQ(Serve(tree_.root(), {"GET", "/static/q?x"}).body, "q");
}

TEST_F(FileServerLinuxTest, EpochTimeHasNoLastModified) {
  tree_.Write("static/old.txt", "old");
  struct timeval tv[2] = {{0, 0}, {0, 0}};
  ASSERT_EQ(utimes(tree_.path("static/old.txt").c_str(), tv), 0);
  Request r = MakeRequest(
      {"GET", "/static/old.txt", "", {{"If-Modified-Since", "Thu, 01 Jan 1970 00:00:00 GMT"}}});
  ResponseRecorder w;
  ServeFile(w, r, tree_.root() + "/static/old.txt");
  EXPECT_EQ(w.status(), 200);
  EXPECT_FALSE(w.sent_header().Has("Last-Modified"));

  struct timeval t2[2] = {{1609556645, 0}, {1609556645, 0}};
  ASSERT_EQ(utimes(tree_.path("static/old.txt").c_str(), t2), 0);
  ResponseRecorder w2;
  ServeFile(w2, MakeRequest({"GET", "/static/old.txt"}), tree_.root() + "/static/old.txt");
  EXPECT_EQ(w2.sent_header().Get("Last-Modified"), "Sat, 02 Jan 2021 03:04:05 GMT");
}

TEST_F(FileServerLinuxTest, UnseekableFile) {
  ASSERT_EQ(mkfifo(tree_.path("static/pipe").c_str(), 0644), 0);
  Result r = Serve(tree_.root(), {"GET", "/static/pipe"});
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "seeker can't seek\n");
}

TEST_F(FileServerLinuxTest, OverlongNames) {
  Result r = Serve(tree_.root(), {"GET", "/static/" + std::string(300, 'a')});
  EXPECT_EQ(r.status, 500);
  r = Serve(tree_.root(), {"GET", "/static/" + std::string(300, 'a') + "/x"});
  EXPECT_EQ(r.status, 500);
  std::string deep;
  for (int i = 0; i < 2100; ++i) deep += "/a";
  r = Serve(tree_.root(), {"GET", "/static" + deep});
  EXPECT_EQ(r.status, 500);
}

}  // namespace
}  // namespace tavrelin::http
