// Tests of the template set's loading and the page handler: walk order and
// the name rule, load failures, debug-mode reload, streaming and failures
// half-way through a page.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/env.h"
#include "platform/fs/temp_tree_test_util.h"
#include "platform/fs/walk.h"
#include "platform/http/testing/recorder.h"
#include "platform/tmpl/set.h"
#include "server/app.h"
#include "server/template_name_rule.h"

namespace tavrelin::server {
namespace {

using fs::testing::TempTree;

// kSep is the separator that the system writes between path elements.
const std::string kSep(1, static_cast<char>(std::filesystem::path::preferred_separator));

class TemplatesTest : public ::testing::Test {
 protected:
  TemplatesTest() { app_.staticPath = tree_.root() + "/static"; }

  void Write(std::string_view rel, std::string_view text) {
    tree_.Write("static/template/" + std::string(rel), text);
  }
  // templateDir is where the loader must look: the static directory's
  // "template", written with the system's separator.
  std::string templateDir() const { return tree_.root() + kSep + "static" + kSep + "template"; }

  http::ResponseRecorder Serve(const std::string& method = "GET", const std::string& path = "/") {
    http::Request r;
    r.method = method;
    r.path = r.raw_path = path;
    r.target = path;
    http::ResponseRecorder w;
    app_.homeHandler(w, r);
    return w;
  }

  TempTree tree_;
  App app_;
};

TEST(TemplateNameRule, Names) {
  TemplateNameRule rule("windows");
  struct {
    const char* base;
    bool ok;
  } cases[] = {
      {"index.html", true},
      {"main2.html", true},
      {"page_windows.html", true},
      {"page_windows_windows.html", true},
      {"0.html", true},
      {"main_windows.html", true},
      {"Index.html", false},
      {"index.HTML", false},
      {"my_page.html", false},
      {"page_linux.html", false},
      {"page-1.html", false},
      {"index.htm", false},
      {"index.html.bak", false},
      {".html", false},
      {"_windows.html", false},
      {"a_windows_.html", false},
      {"a_Windows.html", false},
      {" index.html", false},
      {"indexhtml", false},
      {"a.b.html", false},
  };
  for (const auto& c : cases) EXPECT_EQ(rule.Matches(c.base), c.ok) << c.base;
}

TEST_F(TemplatesTest, WalkOrderAndEntry) {
  Write("b.html", "B");
  Write("a.html", "A");
  Write("a/z.html", "Z{{template \"a.html\"}}{{template \"b.html\"}}");
  ASSERT_FALSE(app_.initTemplates());
  ASSERT_NE(app_.cachedTemplates, nullptr);
  EXPECT_EQ(app_.cachedTemplates->entry(), "z.html");

  std::vector<std::string> seen;
  ASSERT_FALSE(fs::WalkDir(*fs::Env::Default(), templateDir(),
                           [&](const std::string& path, const fs::DirEntry* e, const Error& err) {
                             EXPECT_FALSE(err);
                             seen.push_back(path.substr(templateDir().size()) +
                                            (e->is_dir ? "/" : ""));
                             return Error();
                           }));
  EXPECT_EQ(seen, (std::vector<std::string>{"/", kSep + "a/", kSep + "a" + kSep + "z.html",
                                            kSep + "a.html", kSep + "b.html"}));

  http::ResponseRecorder w = Serve();
  EXPECT_EQ(w.status(), 200);
  EXPECT_EQ(w.body(), "ZAB");
}

TEST_F(TemplatesTest, ByteWiseOrderAndSameNames) {
  // Digits before upper-case before lower-case; a name before its longer
  // extensions. Two files named index.html feed one template, in walk order.
  Write("B/index.html", "{{define \"x\"}}from B{{end}}");
  Write("1.html", "one[{{template \"index.html\"}}]");
  Write("a/index.html", "first");
  Write("ab/index.html", "second {{template \"x\"}}");
  ASSERT_FALSE(app_.initTemplates());
  EXPECT_EQ(app_.cachedTemplates->entry(), "1.html");
  EXPECT_EQ(Serve().body(), "one[second from B]");
}

TEST_F(TemplatesTest, DirectoryNamedLikeATemplate) {
  Write("x.html/y.html", "inside");
  ASSERT_FALSE(app_.initTemplates());
  EXPECT_EQ(app_.cachedTemplates->entry(), "y.html");
  EXPECT_EQ(app_.cachedTemplates->Names(), std::vector<std::string>{"y.html"});
}

TEST_F(TemplatesTest, NoTemplates) {
  tree_.Mkdir("static/template");
  EXPECT_EQ(app_.initTemplates().text(), "no valid templates found in directory");
  tree_.Mkdir("static/template/sub/deeper");
  Write("Index.html", "x");
  Write("page.htm", "x");
  Write("readme.txt", "x");
  Write("sub/main_linux.html", "x");
  EXPECT_EQ(app_.initTemplates().text(), "no valid templates found in directory");
  EXPECT_EQ(app_.cachedTemplates, nullptr);
}

TEST_F(TemplatesTest, MissingDirectory) {
  tree_.Mkdir("static");
  Error err = app_.initTemplates();
  EXPECT_TRUE(err.text().starts_with("lstat " + templateDir() + ": ")) << err.text();
  EXPECT_EQ(app_.cachedTemplates, nullptr);

  App empty;  // an empty static path means the relative directory "template"
  EXPECT_TRUE(empty.initTemplates().text().starts_with("lstat template: "));
}

TEST_F(TemplatesTest, ParseErrorNamesFileAndLine) {
  Write("index.html", "ok\n{{.X!}}");
  EXPECT_EQ(app_.initTemplates().text(), "template: index.html:2: bad character U+0021 '!'");
  EXPECT_EQ(app_.cachedTemplates, nullptr);
}

TEST_F(TemplatesTest, HugeFileIsRefused) {
  Write("index.html", std::string(kMaxTemplateFileSize + 1, 'x'));
  Error err = app_.initTemplates();
  EXPECT_TRUE(err.text().ends_with("index.html: file is larger than 1048576 bytes")) << err.text();
}

TEST_F(TemplatesTest, Paths) {
  Write("index.html", "page");
  ASSERT_FALSE(app_.initTemplates());
  struct {
    const char* method;
    const char* path;
    int status;
    const char* body;
  } cases[] = {
      {"GET", "/", 200, "page"},
      {"POST", "/", 200, "page"},
      {"HEAD", "/", 200, "page"},
      {"GET", "/index.html", 404, "404 page not found\n"},
      {"GET", "/api/", 404, "404 page not found\n"},
      {"GET", "", 404, "404 page not found\n"},
  };
  for (const auto& c : cases) {
    http::ResponseRecorder w = Serve(c.method, c.path);
    EXPECT_EQ(w.status(), c.status) << c.method << " " << c.path;
    EXPECT_EQ(w.body(), c.body) << c.method << " " << c.path;
    if (c.status == 404) {
      EXPECT_EQ(w.sent_header().Get("Content-Type"), "text/plain; charset=utf-8");
      EXPECT_EQ(w.sent_header().Get("X-Content-Type-Options"), "nosniff");
    } else {
      EXPECT_FALSE(w.sent_header().Has("Content-Type"));  // left to sniffing
    }
  }
}

TEST_F(TemplatesTest, OutputIsNotEscaped) {
  Write("index.html", "{{\"<b>&amp;\"}} {{print \"<\" \"&\"}}");
  ASSERT_FALSE(app_.initTemplates());
  EXPECT_EQ(Serve().body(), "<b>&amp; <&");
}

TEST_F(TemplatesTest, FailureBeforeOutputIs400) {
  Write("index.html", "{{template \"nope\"}} rest");
  ASSERT_FALSE(app_.initTemplates());
  http::ResponseRecorder w = Serve();
  EXPECT_EQ(w.status(), 400);
  EXPECT_EQ(w.body(),
            "template: index.html:1:11: executing \"index.html\" at <{{template \"nope\"}}>: "
            "template \"nope\" not defined\n");
  EXPECT_EQ(w.sent_header().Get("Content-Type"), "text/plain; charset=utf-8");
}

TEST_F(TemplatesTest, FailureHalfWayKeepsTheFirstHalf) {
  Write("index.html", "<!DOCTYPE html>first half\n{{template \"nope\"}}second half");
  ASSERT_FALSE(app_.initTemplates());
  http::ResponseRecorder w = Serve();
  EXPECT_EQ(w.status(), 200);
  EXPECT_EQ(w.body(),
            "<!DOCTYPE html>first half\ntemplate: index.html:2:11: executing \"index.html\" at "
            "<{{template \"nope\"}}>: template \"nope\" not defined\n");
  EXPECT_EQ(w.superfluous_write_headers(), 1);
  // Nothing changed: the next request is served alike.
  EXPECT_EQ(Serve().body(), w.body());
}

// PieceRecorder keeps the size of each body write and fails the writes from
// the `fail_at`th on.
class PieceRecorder : public http::ResponseRecorder {
 public:
  explicit PieceRecorder(size_t fail_at = SIZE_MAX) : fail_at_(fail_at) {}
  Error Write(std::string_view data) override {
    if (pieces.size() >= fail_at_) return Error("peer gone");
    pieces.push_back(data.size());
    return ResponseRecorder::Write(data);
  }
  std::vector<size_t> pieces;

 private:
  size_t fail_at_;
};

TEST_F(TemplatesTest, LargePageStreamsInBoundedPieces) {
  // 40,000 bytes in small pieces, a text longer than the buffer, a failure.
  std::string page = "<!DOCTYPE html>", small = page;
  for (int i = 0; i < 4000; ++i) {
    page += "{{\"0123456789\"}}";
    small += "0123456789";
  }
  std::string big(3 * kPageBufferSize, 'b');
  page += big + "\n{{template \"nope\"}}";
  Write("index.html", page);
  ASSERT_FALSE(app_.initTemplates());
  http::Request r;
  r.method = "GET";
  r.path = r.raw_path = r.target = "/";

  PieceRecorder w;
  app_.homeHandler(w, r);
  EXPECT_EQ(w.status(), 200);
  EXPECT_EQ(w.body(), small + big +
                          "\ntemplate: index.html:2:11: executing \"index.html\" at "
                          "<{{template \"nope\"}}>: template \"nope\" not defined\n");
  // The small pieces leave gathered, none above the buffer's size, as the
  // page is made; the long text goes on whole.
  size_t sent = 0, k = 0;
  for (; k < w.pieces.size() && sent < small.size(); ++k) {
    EXPECT_LE(w.pieces[k], kPageBufferSize);
    if (sent + w.pieces[k] < small.size()) {
      EXPECT_GT(w.pieces[k], kPageBufferSize - 16);
    }
    sent += w.pieces[k];
  }
  EXPECT_EQ(sent, small.size());
  EXPECT_GE(k, small.size() / kPageBufferSize);
  ASSERT_LT(k, w.pieces.size());
  EXPECT_EQ(w.pieces[k], big.size() + 1);  // with its newline

  // A response that fails stops the execution at that write.
  PieceRecorder broken(1);
  app_.homeHandler(broken, r);
  EXPECT_EQ(broken.pieces.size(), 1u);
  EXPECT_EQ(broken.body(), small.substr(0, broken.pieces[0]));
}

TEST_F(TemplatesTest, RecursionIsBounded) {
  Write("index.html", "{{define \"r\"}}{{template \"r\"}}{{end}}{{template \"r\"}}");
  ASSERT_FALSE(app_.initTemplates());
  http::ResponseRecorder w = Serve();
  EXPECT_EQ(w.status(), 400);
  EXPECT_TRUE(w.body().ends_with("exceeded maximum template depth (" +
                                 std::to_string(tmpl::kMaxTemplateDepth) + ")\n"))
      << w.body();
}

TEST_F(TemplatesTest, DebugModeReloadsEveryPage) {
  Write("index.html", "one");
  ASSERT_FALSE(app_.initTemplates());
  app_.debugMode = true;
  EXPECT_EQ(Serve().body(), "one");

  Write("index.html", "two");
  EXPECT_EQ(Serve().body(), "two");

  // A syntax fault: 400 with the parse error, and no set is left.
  Write("index.html", "two {{if}}");
  http::ResponseRecorder bad = Serve();
  EXPECT_EQ(bad.status(), 400);
  EXPECT_EQ(bad.body(), "template: index.html:1: missing value for if\n");
  EXPECT_EQ(app_.cachedTemplates, nullptr);

  // Paths other than "/" do not reload.
  Write("index.html", "three");
  EXPECT_EQ(Serve("GET", "/x").status(), 404);
  EXPECT_EQ(app_.cachedTemplates, nullptr);

  EXPECT_EQ(Serve().body(), "three");
  EXPECT_NE(app_.cachedTemplates, nullptr);
}

TEST_F(TemplatesTest, FailedWalkKeepsThePreviousSet) {
  Write("index.html", "kept");
  app_.debugMode = true;
  ASSERT_FALSE(app_.initTemplates());
  auto before = app_.cachedTemplates;

  std::filesystem::rename(tree_.path("static/template/index.html"),
                          tree_.path("static/template/index.txt"));
  http::ResponseRecorder none = Serve();
  EXPECT_EQ(none.status(), 400);
  EXPECT_EQ(none.body(), "no valid templates found in directory\n");
  EXPECT_EQ(app_.cachedTemplates, before);

  std::filesystem::remove_all(tree_.path("static/template"));
  http::ResponseRecorder missing = Serve();
  EXPECT_EQ(missing.status(), 400);
  EXPECT_TRUE(missing.body().starts_with("lstat " + templateDir() + ": ")) << missing.body();
  EXPECT_EQ(app_.cachedTemplates, before);
}

TEST_F(TemplatesTest, DebugOffNeverReloads) {
  Write("index.html", "start");
  ASSERT_FALSE(app_.initTemplates());
  Write("index.html", "edited");
  EXPECT_EQ(Serve().body(), "start");
  std::filesystem::remove_all(tree_.path("static/template"));
  EXPECT_EQ(Serve().body(), "start");
}

TEST_F(TemplatesTest, ConcurrentDebugReloads) {
  // Requests that reload at the same moment each get a whole page, or each
  // a whole error while the file is broken.
  Write("index.html", "{{define \"p\"}}part{{end}}whole {{template \"p\"}} page");
  app_.debugMode = true;
  ASSERT_FALSE(app_.initTemplates());
  for (const char* want : {"whole part page", "template: index.html:1: unexpected EOF\n"}) {
    std::vector<std::thread> threads;
    std::vector<int> bad(4, 0);
    for (size_t i = 0; i < bad.size(); ++i) {
      threads.emplace_back([&, i] {
        for (int k = 0; k < 25; ++k) bad[i] += Serve().body() == want ? 0 : 1;
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(bad, std::vector<int>(4, 0)) << want;
    Write("index.html", "{{if 1}}");
  }
}

TEST_F(TemplatesTest, ShippedPageParses) {
  // The page that ships in the repository's static directory.
  std::filesystem::path shipped = std::filesystem::path(TAVRELIN_SOURCE_DIR) / "static";
  if (!std::filesystem::exists(shipped / "template")) GTEST_SKIP() << "no shipped page";
  std::u8string u = shipped.u8string();
  app_.staticPath = std::string(u.begin(), u.end());
  ASSERT_FALSE(app_.initTemplates());
  http::ResponseRecorder w = Serve();
  EXPECT_EQ(w.status(), 200);
  EXPECT_TRUE(w.body().starts_with("<!DOCTYPE html>")) << w.body().substr(0, 40);
  for (const char* key : {"VK_MEDIA_PLAY_PAUSE", "VK_MEDIA_NEXT_TRACK", "VK_MEDIA_PREV_TRACK",
                          "VK_MEDIA_STOP", "VK_VOLUME_UP", "VK_VOLUME_DOWN", "VK_VOLUME_MUTE",
                          "VK_UP", "VK_DOWN", "VK_LEFT", "VK_RIGHT"}) {
    EXPECT_NE(w.body().find(std::string("data-key=\"") + key + "\""), std::string::npos) << key;
  }
  EXPECT_EQ(w.body().find("style="), std::string::npos);
  EXPECT_EQ(w.body().find("<script>"), std::string::npos);
}

}  // namespace
}  // namespace tavrelin::server
