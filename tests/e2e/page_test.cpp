// The control page over real sockets: discovery of the template files,
// rendering, debug-mode reloads and the page handler's answers.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>

#include "harness.h"

namespace e2e {
namespace {

Response Get(int port, const std::string& target, const std::string& method = "GET") {
  return Exchange(port,
                  method + " " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
}

TEST(PageTest, FirstTemplateFileInWalkOrderIsThePage) {
  auto dir = std::make_unique<TempDir>();
  dir->Write("template/b.html", "{{define \"part\"}}B{{end}}");
  dir->Write("template/a.html", "A");
  dir->Write("template/a/z.html", "Z{{template \"a.html\"}}{{template \"part\"}}\n");
  dir->Write("template/x.html/inner.html", "I");  // a directory named like a file
  dir->Write("template/Index.html", "not a template");
  Served s = Serve({}, std::move(dir));
  Response r = Get(s.port, "/");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "ZAB\n");
  EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
}

// LogMessages is what each log line of `out` says after its date and time.
std::vector<std::string> LogMessages(const std::string& out) {
  static const std::regex kLine(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} (.*))");
  std::vector<std::string> messages;
  std::istringstream lines(out);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_match(line, m, kLine)) messages.push_back(m[1]);
  }
  return messages;
}

TEST(PageTest, StartFailsWithoutTemplateFiles) {
  // "{dir}" in a message stands for the static directory.
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::string message;
  } cases[] = {
      {{{"template/Index.html", "x"},
        {"template/page.htm", "x"},
        {"template/readme.txt", "x"},
        {"template/main_linux.html", "x"}},
       "no valid templates found in directory"},
      {{{"template/sub/notes.txt", "x"}}, "no valid templates found in directory"},
      {{{"other/index.html", "x"}}, "lstat {dir}/template: No such file or directory"},
      {{{"template/index.html", "{{if}}"}}, "template: index.html:1: missing value for if"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const auto& [name, content] : c.files) dir.Write(name, content);
    std::string want = c.message;
    if (size_t at = want.find("{dir}"); at != std::string::npos) want.replace(at, 5, dir.path());
    RunResult r = RunProgram({"-debug", "-port", "18300", "-static-path", dir.path()});
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> messages = LogMessages(r.out);
    ASSERT_FALSE(messages.empty()) << r.out;
    EXPECT_EQ(messages.back(), want) << r.out;
    EXPECT_EQ(r.out.find("Server started"), std::string::npos);
  }
}

TEST(PageTest, WindowsNamedTemplatesCount) {
  auto dir = std::make_unique<TempDir>();
  dir->Write("template/main_windows.html", "win");
  Served s = Serve({}, std::move(dir));
  EXPECT_EQ(Get(s.port, "/").body, "win");
}

TEST(PageTest, OnlyTheRootPathRendersThePage) {
  Served s = Serve();
  for (const char* method : {"GET", "POST", "HEAD", "DELETE"}) {
    std::string m = method;
    Response r = Exchange(
        s.port, m + " /?tab=media HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", m == "HEAD");
    EXPECT_EQ(r.status, 200) << method;
    if (m != "HEAD") {
      EXPECT_EQ(r.body, "<!DOCTYPE html><p>remote</p>\n");
    }
    EXPECT_EQ(r.Header("Content-Type"), "text/html; charset=utf-8");
  }
  for (const char* target : {"/index.html", "/api/", "/favicon.ico", "/%2f"}) {
    Response r = Get(s.port, target);
    EXPECT_EQ(r.status, 404) << target;
    EXPECT_EQ(r.body, "404 page not found\n");
    EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(r.Header("X-Content-Type-Options"), "nosniff");
  }
}

TEST(PageTest, OutputIsNotEscapedAndAnEmptyPageHasNoType) {
  Served s = Serve({}, StaticDir("{{\"<b>&amp;\"}} {{print \"<i>\"}}"));
  EXPECT_EQ(Get(s.port, "/").body, "<b>&amp; <i>");

  Served empty = Serve({}, StaticDir("{{/* nothing */}}"));
  Response r = Get(empty.port, "/");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "");
  EXPECT_FALSE(r.HasHeader("Content-Type"));
}

TEST(PageTest, FailureHalfWayKeepsWhatWasSent) {
  Served s = Serve({}, StaticDir("<!DOCTYPE html>first half{{template \"nope\"}}second half"));
  Response r = Get(s.port, "/");
  EXPECT_EQ(r.status, 200);
  ASSERT_EQ(r.body.rfind("<!DOCTYPE html>first half", 0), 0u) << r.body;
  EXPECT_NE(r.body.find("nope"), std::string::npos);
  EXPECT_EQ(r.body.find("second half"), std::string::npos);
  EXPECT_EQ(r.body.back(), '\n');
  EXPECT_TRUE(s.program->WaitForStdout("http: superfluous response.WriteHeader call"));

  Served early = Serve({}, StaticDir("{{template \"nope\"}}after"));
  Response e = Get(early.port, "/");
  EXPECT_EQ(e.status, 400);
  EXPECT_NE(e.body.find("nope"), std::string::npos);
  EXPECT_EQ(e.Header("Content-Type"), "text/plain; charset=utf-8");
}

TEST(PageTest, DebugModeReloadsOnEveryPageRequest) {
  Served s = Serve();
  EXPECT_EQ(Get(s.port, "/").body, "<!DOCTYPE html><p>remote</p>\n");
  s.dir->Write("template/index.html", "edited");
  EXPECT_EQ(Get(s.port, "/").body, "edited");
  s.dir->Write("template/index.html", "broken {{end}}");
  Response broken = Get(s.port, "/");
  EXPECT_EQ(broken.status, 400);
  EXPECT_EQ(broken.body.rfind("template: index.html:1:", 0), 0u) << broken.body;
  // Other paths do not read the templates.
  EXPECT_EQ(Get(s.port, "/other").status, 404);
  s.dir->Write("template/index.html", "mended");
  EXPECT_EQ(Get(s.port, "/").body, "mended");
}

TEST(PageTest, WithoutDebugTheFilesAreReadOnce) {
  std::unique_ptr<TempDir> dir = StaticDir("original");
  std::unique_ptr<Program> p = Program::Start({"-port", "18301", "-static-path", dir->path()});
  ASSERT_TRUE(p->WaitForStdout("\n"));
  EXPECT_EQ(Get(18301, "/").body, "original");
  dir->Write("template/index.html", "edited");
  EXPECT_EQ(Get(18301, "/").body, "original");
}

TEST(PageTest, ConcurrentDebugLoadsGetWholePages) {
  std::string page = "<!DOCTYPE html>" + std::string(20000, 'p');
  Served s = Serve({}, StaticDir(page));
  std::vector<std::thread> browsers;
  std::vector<Response> answers(8);
  for (size_t i = 0; i < answers.size(); ++i) {
    browsers.emplace_back([&, i] { answers[i] = Get(s.port, "/"); });
  }
  for (std::thread& t : browsers) t.join();
  for (const Response& r : answers) {
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, page);
  }
}

}  // namespace
}  // namespace e2e
