// Tests of the file responder through a ResponseRecorder over a temporary
// directory: the rules in order, redirects, listings, preconditions and
// ranges. Cases that need POSIX permissions, links or special files are in
// fileserver_linux_test.cpp.
#include "platform/http/fileserver/fileserver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/http/fileserver/fileserver_test_util.h"
#include "platform/http/protocol/http_date.h"
#include "platform/strings/html.h"

namespace tavrelin::http {
namespace {

using testing::Hundred;
using testing::MakeRequest;
using testing::Req;
using testing::TempTree;

constexpr char kAbsent[] = "<absent>";
constexpr char kPresent[] = "<present>";

class FileServerTest : public ::testing::Test {
 protected:
  FileServerTest() {
    tree_.Write("static/a.txt", Hundred());
    tree_.Write("static/site.css", "body{}");
    tree_.Write("static/a..b.css", "x{}");
    tree_.Write("static/page", "<!DOCTYPE html><p>hi");
    tree_.Write("static/blob", std::string("\x00\x01\x02\xff", 4));
    tree_.Write("static/empty.txt", "");
    tree_.Write("static/sub/x.txt", "x");
    tree_.Write("static/withindex/index.html", "<p>index</p>");
    tree_.Write("static/withindex/other.txt", "o");
    tree_.Write("secret.txt", "SECRET");
    static_ = tree_.root() + "/static";
  }

  // Serve answers `q` as the static handler does: the file name is the
  // static directory followed by the URL path without "/static".
  ResponseRecorder Serve(const Req& q, fs::Env* env = fs::Env::Default()) {
    Request r = MakeRequest(q);
    std::string rest = q.path;
    if (rest.rfind("/static", 0) == 0) rest.erase(0, 7);
    ResponseRecorder w;
    ServeFile(w, r, static_ + rest, env);
    return w;
  }

  int64_t Mtime(std::string_view rel) {
    ResponseRecorder w = Serve({"GET", std::string(rel)});
    int64_t t = 0;
    EXPECT_TRUE(ParseHttpDate(w.sent_header().Get("Last-Modified"), &t)) << rel;
    return t;
  }

  TempTree tree_;
  std::string static_;
};

struct Case {
  std::string name;
  Req req;
  int status;
  std::map<std::string, std::string> headers;  // value, kAbsent or kPresent
  const char* body = nullptr;                  // null: not checked
};

void Check(const Case& c, const ResponseRecorder& w) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(w.status(), c.status);
  EXPECT_EQ(w.refused_writes(), 0);
  for (const auto& [k, v] : c.headers) {
    if (v == kAbsent) {
      EXPECT_FALSE(w.sent_header().Has(k)) << k << ": " << w.sent_header().Get(k);
    } else if (v == kPresent) {
      EXPECT_TRUE(w.sent_header().Has(k)) << k;
    } else {
      EXPECT_EQ(w.sent_header().Get(k), v) << k;
    }
  }
  if (c.body != nullptr) {
    EXPECT_EQ(w.body(), c.body);
  }
}

const std::map<std::string, std::string> kErrorHeaders = {
    {"Content-Type", "text/plain; charset=utf-8"},
    {"X-Content-Type-Options", "nosniff"},
    {"Last-Modified", kAbsent}};

std::map<std::string, std::string> ErrorHeaders(std::map<std::string, std::string> extra = {}) {
  auto h = kErrorHeaders;
  h.insert(extra.begin(), extra.end());
  return h;
}

TEST_F(FileServerTest, PathsRedirectsAndOpenFailures) {
  const std::string hundred = Hundred();
  const Case cases[] = {
      {"plain file",
       {"GET", "/static/site.css"},
       200,
       {{"Content-Type", "text/css; charset=utf-8"},
        {"Accept-Ranges", "bytes"},
        {"Content-Length", "6"},
        {"Last-Modified", kPresent}},
       "body{}"},
      {"two dots inside a name", {"GET", "/static/a..b.css"}, 200, {}, "x{}"},
      {"dot-dot element",
       {"GET", "/static/../secret.txt"},
       400,
       ErrorHeaders(),
       "invalid URL path\n"},
      {"backslash dot-dot",
       {"GET", "/static/..\\..\\x"},
       400,
       ErrorHeaders(),
       "invalid URL path\n"},
      {"mixed separators",
       {"GET", "/static/sub\\..\\..\\secret.txt"},
       400,
       {},
       "invalid URL path\n"},
      {"trailing dot-dot", {"GET", "/static/sub/.."}, 400, {}, "invalid URL path\n"},
      {"index.html redirect", {"GET", "/static/index.html"}, 301, {{"Location", "./"}}, ""},
      {"index.html redirect keeps query",
       {"GET", "/static/withindex/index.html", "a=1&b"},
       301,
       {{"Location", "./?a=1&b"}},
       ""},
      {"directory without slash", {"GET", "/static/sub"}, 301, {{"Location", "sub/"}}, ""},
      {"directory redirect keeps query",
       {"GET", "/static/sub", "x=%20"},
       301,
       {{"Location", "sub/?x=%20"}},
       ""},
      {"static root without slash", {"GET", "/static"}, 301, {{"Location", "static/"}}, ""},
      {"file with trailing slash",
       {"GET", "/static/a.txt/"},
       200,
       {{"Content-Type", "text/plain; charset=utf-8"}},
       hundred.c_str()},
      {"backslash separates too", {"GET", "/static/sub\\x.txt"}, 200, {}, "x"},
      {"index.html in place of the directory",
       {"GET", "/static/withindex/"},
       200,
       {{"Content-Type", "text/html; charset=utf-8"}, {"Content-Length", "12"}},
       "<p>index</p>"},
      {"missing", {"GET", "/static/nope.css"}, 404, ErrorHeaders(), "404 page not found\n"},
      {"missing directory", {"GET", "/static/nope/x.css"}, 404, {}, "404 page not found\n"},
      {"through a regular file", {"GET", "/static/a.txt/x"}, 404, {}, "404 page not found\n"},
      {"NUL after a regular file",
       {"GET", std::string("/static/a.txt/\0/x", 17)},
       500,
       ErrorHeaders(),
       "500 Internal Server Error\n"},
      {"NUL in an element after a regular file",
       {"GET", std::string("/static/a.txt/b\0c/x", 19)},
       500,
       {},
       "500 Internal Server Error\n"},
      {"NUL in a missing directory",
       {"GET", std::string("/static/nope/\0/x", 16)},
       500,
       {},
       "500 Internal Server Error\n"},
      {"percent escapes stay literal", {"GET", "/static/%2e%2e/secret.txt"}, 404, {}, nullptr},
      {"colon", {"GET", "/static/a:b"}, 500, ErrorHeaders(), "500 Internal Server Error\n"},
      {"stream name", {"GET", "/static/a.txt::$DATA"}, 500, {}, "500 Internal Server Error\n"},
      {"NUL in the final element", {"GET", std::string("/static/a.txt\0x", 15)}, 500, {}, nullptr},
      {"NUL in a directory", {"GET", std::string("/static/sub\0/x.txt", 18)}, 500, {}, nullptr},
      {"device CON", {"GET", "/static/CON"}, 500, {}, "500 Internal Server Error\n"},
      {"device with extension", {"GET", "/static/con.txt"}, 500, {}, nullptr},
      {"device any case", {"GET", "/static/Lpt9.tar.gz"}, 500, {}, nullptr},
      {"device trailing space", {"GET", "/static/nul .css"}, 500, {}, nullptr},
      {"device COM1", {"GET", "/static/COM1"}, 500, {}, nullptr},
      {"console input", {"GET", "/static/conin$"}, 500, {}, nullptr},
      {"not a device: COM0", {"GET", "/static/COM0"}, 404, {}, nullptr},
      {"not a device: CONSOLE", {"GET", "/static/CONSOLE.txt"}, 404, {}, nullptr},
      {"not a device: xCON", {"GET", "/static/xcon"}, 404, {}, nullptr},
  };
  for (const Case& c : cases) Check(c, Serve(c.req));
}

TEST_F(FileServerTest, NeverServesOutsideTheDirectory) {
  const std::string spellings[] = {
      "/static/../secret.txt",
      "/static/..\\secret.txt",
      "/static\\..\\secret.txt",
      "/static/./../secret.txt",
      "/static/sub/../../secret.txt",
      "/static//../secret.txt",
      "/static/..",
      "/static/..\\",
      "/static/.../secret.txt",
      "/static/%2e%2e/secret.txt",
      "/static/..%2fsecret.txt",
      std::string("/static/\0../secret.txt", 23),
      "/static/" + std::string(5000, 'a') + "/../../secret.txt",
  };
  for (const std::string& p : spellings) {
    ResponseRecorder w = Serve({"GET", p});
    EXPECT_EQ(w.body().find("SECRET"), std::string::npos) << p;
    EXPECT_NE(w.status(), 200) << p;
  }
}

TEST_F(FileServerTest, ErrorAnswersDropCachingHeaders) {
  Request r = MakeRequest({"GET", "/static/nope"});
  ResponseRecorder w;
  for (const char* h : {"Cache-Control", "Content-Encoding", "Etag", "Last-Modified"}) {
    w.header().Set(h, "x");
  }
  w.header().Set("X-Kept", "y");
  ServeFile(w, r, static_ + "/nope");
  EXPECT_EQ(w.status(), 404);
  for (const char* h : {"Cache-Control", "Content-Encoding", "Etag", "Last-Modified"}) {
    EXPECT_FALSE(w.sent_header().Has(h)) << h;
  }
  EXPECT_EQ(w.sent_header().Get("X-Kept"), "y");
}

TEST_F(FileServerTest, StaticPathWithTrailingSeparator) {
  for (const std::string& base : {tree_.root() + "/static/", tree_.root() + "\\static\\"}) {
    Request r = MakeRequest({"GET", "/static/site.css"});
    ResponseRecorder w;
    ServeFile(w, r, base + "/site.css");
    EXPECT_EQ(w.status(), 200) << base;
    EXPECT_EQ(w.body(), "body{}");
  }
}

TEST_F(FileServerTest, ContentTypeBySniffing) {
  Check({"html without extension",
         {"GET", "/static/page"},
         200,
         {{"Content-Type", "text/html; charset=utf-8"}},
         "<!DOCTYPE html><p>hi"},
        Serve({"GET", "/static/page"}));
  Check({"binary without extension",
         {"GET", "/static/blob"},
         200,
         {{"Content-Type", "application/octet-stream"}, {"Content-Length", "4"}},
         nullptr},
        Serve({"GET", "/static/blob"}));
  ResponseRecorder w = Serve({"GET", "/static/blob"});
  EXPECT_EQ(w.body(), std::string("\x00\x01\x02\xff", 4)) << "sniffing must not eat bytes";

  // A type set before the responder runs is kept.
  Request r = MakeRequest({"GET", "/static/page"});
  ResponseRecorder preset;
  preset.header().Set("Content-Type", "text/x-mine");
  ServeFile(preset, r, static_ + "/page");
  EXPECT_EQ(preset.sent_header().Get("Content-Type"), "text/x-mine");
}

TEST_F(FileServerTest, Listing) {
  tree_.Write("list/b.txt", "");
  tree_.Write("list/a b", "");
  tree_.Write("list/h#y", "");
  tree_.Write("list/pct%41", "");
  tree_.Write("list/amp&'x", "");
  tree_.Write("list/\xc3\xbc.txt", "");
  tree_.Write("list/Z", "");
  tree_.Mkdir("list/dir");
  Request r = MakeRequest({"GET", "/list/"});
  ResponseRecorder w;
  ServeFile(w, r, tree_.root() + "/list/");
  EXPECT_EQ(w.status(), 200);
  EXPECT_EQ(w.sent_header().Get("Content-Type"), "text/html; charset=utf-8");
  EXPECT_TRUE(w.sent_header().Has("Last-Modified"));
  EXPECT_EQ(w.body(),
            "<!doctype html>\n"
            "<meta name=\"viewport\" content=\"width=device-width\">\n"
            "<pre>\n"
            "<a href=\"Z\">Z</a>\n"
            "<a href=\"a%20b\">a b</a>\n"
            "<a href=\"amp&%27x\">amp&amp;&#39;x</a>\n"
            "<a href=\"b.txt\">b.txt</a>\n"
            "<a href=\"dir/\">dir/</a>\n"
            "<a href=\"h%23y\">h#y</a>\n"
            "<a href=\"pct%2541\">pct%41</a>\n"
            "<a href=\"%C3%BC.txt\">\xc3\xbc.txt</a>\n"
            "</pre>\n");
  EXPECT_EQ(w.sent_header().Get("Content-Length"), std::to_string(w.body().size()));

  // The same directory, asked again with its Last-Modified, is not modified.
  Request again = MakeRequest(
      {"GET", "/list/", "", {{"If-Modified-Since", w.sent_header().Get("Last-Modified")}}});
  ResponseRecorder w2;
  ServeFile(w2, again, tree_.root() + "/list/");
  EXPECT_EQ(w2.status(), 304);
  EXPECT_EQ(w2.body(), "");
  EXPECT_FALSE(w2.sent_header().Has("Content-Type"));
}

TEST_F(FileServerTest, ListingOfTheStaticRootWithoutIndex) {
  ResponseRecorder w = Serve({"GET", "/static/"});
  EXPECT_EQ(w.status(), 200);
  EXPECT_THAT(w.body(), ::testing::HasSubstr("<a href=\"sub/\">sub/</a>\n"));
  EXPECT_THAT(w.body(), ::testing::HasSubstr("<a href=\"a..b.css\">a..b.css</a>\n"));
}

// FailingEnv is the real file system except for the operations a test
// makes fail.
class FailingEnv : public fs::EnvWrapper {
 public:
  FailingEnv() : EnvWrapper(fs::Env::Default()) {}
  bool fail_read_dir = false;
  bool fail_seek = false;
  bool fail_read = false;
  bool fail_open = false;  // as when the process has no descriptor left

  fs::OsError Open(const std::string& path, fs::Entry* out) override {
    if (fail_open) return {fs::OsErrorKind::kOther, "open " + path + ": Too many open files"};
    return EnvWrapper::Open(path, out);
  }
  fs::OsError Read(const fs::Entry& file, char* buf, size_t cap, size_t* n) override {
    if (fail_read) {
      *n = 0;
      return {fs::OsErrorKind::kOther, "read " + file.path + ": Input/output error"};
    }
    return EnvWrapper::Read(file, buf, cap, n);
  }

  fs::OsError ReadDir(const fs::Entry& dir, std::vector<fs::DirEntry>* out) override {
    if (fail_read_dir) return {fs::OsErrorKind::kOther, "readdirent: input/output error"};
    return EnvWrapper::ReadDir(dir, out);
  }
  bool SeekStart(const fs::Entry& file) override {
    return !fail_seek && EnvWrapper::SeekStart(file);
  }
};

TEST_F(FileServerTest, UnreadableDirectory) {
  FailingEnv env;
  env.fail_read_dir = true;
  ResponseRecorder w = Serve({"GET", "/static/sub/"}, &env);
  EXPECT_EQ(w.status(), 500);
  EXPECT_EQ(w.body(), "Error reading directory\n");
  EXPECT_TRUE(w.sent_header().Has("Last-Modified"));
}

// A file that is there but cannot be opened is a failure of the server (500),
// never a missing file (404), whatever the path looks like.
TEST_F(FileServerTest, ExistingFileThatCannotBeOpened) {
  FailingEnv env;
  env.fail_open = true;
  for (const char* path : {"/static/site.css", "/static/page", "/static/sub/x.txt"}) {
    ResponseRecorder w = Serve({"GET", path}, &env);
    EXPECT_EQ(w.status(), 500) << path;
    EXPECT_EQ(w.body(), "500 Internal Server Error\n") << path;
  }
  // Through a regular file it is still nothing by that name.
  ResponseRecorder through = Serve({"GET", "/static/a.txt/x"}, &env);
  EXPECT_EQ(through.status(), 404);
}

// Sniffing reads the first bytes; when they cannot be read nothing has been
// sent yet, so the answer is a 500 rather than a 200 cut short.
TEST_F(FileServerTest, FileWhoseFirstBytesCannotBeRead) {
  FailingEnv env;
  env.fail_read = true;
  ResponseRecorder sniffed = Serve({"GET", "/static/page"}, &env);
  EXPECT_EQ(sniffed.status(), 500);
  EXPECT_EQ(sniffed.body(), "500 Internal Server Error\n");
  EXPECT_FALSE(sniffed.sent_header().Has("Last-Modified"));
  EXPECT_EQ(sniffed.refused_writes(), 0);
}

TEST_F(FileServerTest, FileThatCannotBeRewoundAfterSniffing) {
  // Only a file without a known extension is sniffed and so rewound.
  FailingEnv env;
  env.fail_seek = true;
  ResponseRecorder sniffed = Serve({"GET", "/static/page"}, &env);
  EXPECT_EQ(sniffed.status(), 500);
  EXPECT_EQ(sniffed.body(), "seeker can't seek\n");
  ResponseRecorder typed = Serve({"GET", "/static/site.css"}, &env);
  EXPECT_EQ(typed.status(), 200);
  EXPECT_EQ(typed.body(), "body{}");
}

TEST_F(FileServerTest, Preconditions) {
  const int64_t mtime = Mtime("/static/a.txt");
  const std::string lm = FormatHttpDate(mtime);
  const std::string before = FormatHttpDate(mtime - 1);
  const std::string after = FormatHttpDate(mtime + 1);
  const std::string hundred = Hundred();
  using H = std::vector<std::pair<std::string, std::string>>;
  auto get = [](H h) { return Req{"GET", "/static/a.txt", "", std::move(h)}; };
  const Case cases[] = {
      {"If-Modified-Since equal",
       get({{"If-Modified-Since", lm}}),
       304,
       {{"Content-Type", kAbsent}, {"Content-Length", kAbsent}, {"Last-Modified", lm}},
       ""},
      {"If-Modified-Since later", get({{"If-Modified-Since", after}}), 304, {}, ""},
      {"If-Modified-Since earlier", get({{"If-Modified-Since", before}}), 200, {}, hundred.c_str()},
      {"If-Modified-Since unparsable", get({{"If-Modified-Since", "yesterday"}}), 200, {}, nullptr},
      {"If-Modified-Since only for GET and HEAD",
       {"POST", "/static/a.txt", "", {{"If-Modified-Since", lm}}},
       200,
       {},
       nullptr},
      {"If-Modified-Since in RFC 850 form",
       get({{"If-Modified-Since", "Sunday, 06-Nov-94 08:49:37 GMT"}}),
       200,
       {},
       nullptr},
      {"If-None-Match star", get({{"If-None-Match", "*"}}), 304, {{"Content-Type", kAbsent}}, ""},
      {"If-None-Match star beats If-Modified-Since",
       get({{"If-None-Match", "*"}, {"If-Modified-Since", before}}),
       304,
       {},
       ""},
      {"If-None-Match with a tag overrides If-Modified-Since",
       get({{"If-None-Match", "\"abc\""}, {"If-Modified-Since", lm}}),
       200,
       {},
       nullptr},
      {"If-None-Match star on POST",
       {"POST", "/static/a.txt", "", {{"If-None-Match", "*"}}},
       412,
       {},
       ""},
      {"If-Match tag", get({{"If-Match", "\"abc\""}}), 412, {{"Last-Modified", lm}}, ""},
      {"If-Match star", get({{"If-Match", "*"}}), 200, {}, nullptr},
      {"If-Match list with star", get({{"If-Match", "\"a\", W/\"b\", *"}}), 200, {}, nullptr},
      {"If-Match wins over If-Unmodified-Since",
       get({{"If-Match", "*"}, {"If-Unmodified-Since", before}}),
       200,
       {},
       nullptr},
      {"If-Unmodified-Since earlier", get({{"If-Unmodified-Since", before}}), 412, {}, ""},
      {"If-Unmodified-Since equal", get({{"If-Unmodified-Since", lm}}), 200, {}, nullptr},
      {"412 comes before 304",
       get({{"If-Unmodified-Since", before}, {"If-None-Match", "*"}}),
       412,
       {},
       ""},
      {"If-Range equal date",
       get({{"Range", "bytes=0-1"}, {"If-Range", lm}}),
       206,
       {{"Content-Range", "bytes 0-1/100"}},
       "00"},
      {"If-Range other date",
       get({{"Range", "bytes=0-1"}, {"If-Range", before}}),
       200,
       {{"Content-Range", kAbsent}},
       hundred.c_str()},
      {"If-Range tag", get({{"Range", "bytes=0-1"}, {"If-Range", "\"x\""}}), 200, {}, nullptr},
  };
  for (const Case& c : cases) Check(c, Serve(c.req));
}

TEST_F(FileServerTest, Ranges) {
  const std::string hundred = Hundred();
  using H = std::vector<std::pair<std::string, std::string>>;
  auto range = [](std::string v) {
    return Req{"GET", "/static/a.txt", "", H{{"Range", std::move(v)}}};
  };
  const Case cases[] = {
      {"first ten",
       range("bytes=0-9"),
       206,
       {{"Content-Range", "bytes 0-9/100"}, {"Content-Length", "10"}, {"Accept-Ranges", "bytes"}},
       "0001020304"},
      {"suffix", range("bytes=-4"), 206, {{"Content-Range", "bytes 96-99/100"}}, "4849"},
      {"open end", range("bytes=98-"), 206, {{"Content-Range", "bytes 98-99/100"}}, "49"},
      {"clipped end", range("bytes=98-1000"), 206, {{"Content-Range", "bytes 98-99/100"}}, "49"},
      {"suffix longer than the file",
       range("bytes=-500"),
       206,
       {{"Content-Range", "bytes 0-99/100"}},
       hundred.c_str()},
      {"beyond the end", range("bytes=200-"), 416, ErrorHeaders({{"Content-Range", "bytes */100"}}),
       "invalid range: failed to overlap\n"},
      {"zero suffix", range("bytes=-0"), 416, {{"Content-Range", "bytes */100"}}, nullptr},
      {"other unit", range("items=0-1"), 416, ErrorHeaders({{"Content-Range", kAbsent}}),
       "invalid range\n"},
      {"garbage", range("bytes=a-b"), 416, {}, "invalid range\n"},
      {"reversed", range("bytes=5-2"), 416, {{"Content-Range", kAbsent}}, "invalid range\n"},
      {"reversed past the end", range("bytes=200-10"), 416,
       ErrorHeaders({{"Content-Range", "bytes */100"}}), "invalid range: failed to overlap\n"},
      {"reversed past the end beside a good one",
       range("bytes=0-1,200-10"),
       206,
       {{"Content-Range", "bytes 0-1/100"}, {"Content-Length", "2"}},
       "00"},
      {"no dash", range("bytes=5"), 416, {}, "invalid range\n"},
      {"sum over the size is ignored",
       range("bytes=0-99,0-0"),
       200,
       {{"Content-Range", kAbsent}, {"Content-Length", "100"}},
       hundred.c_str()},
  };
  for (const Case& c : cases) Check(c, Serve(c.req));
}

// ParseMultipart splits a multipart/byteranges body into (headers, data).
std::vector<std::pair<std::string, std::string>> ParseMultipart(const std::string& body,
                                                                const std::string& boundary) {
  std::vector<std::pair<std::string, std::string>> parts;
  const std::string delim = "--" + boundary;
  size_t pos = body.find(delim);
  EXPECT_EQ(pos, 0u);
  while (pos != std::string::npos) {
    pos += delim.size();
    if (body.compare(pos, 4, "--\r\n") == 0) {
      EXPECT_EQ(pos + 4, body.size());
      break;
    }
    EXPECT_EQ(body.compare(pos, 2, "\r\n"), 0);
    pos += 2;
    size_t head_end = body.find("\r\n\r\n", pos);
    std::string head = body.substr(pos, head_end - pos);
    size_t next = body.find("\r\n" + delim, head_end + 4);
    parts.emplace_back(head, body.substr(head_end + 4, next - head_end - 4));
    pos = next == std::string::npos ? next : next + 2;
  }
  return parts;
}

TEST_F(FileServerTest, MultipleRanges) {
  ResponseRecorder w = Serve({"GET", "/static/a.txt", "", {{"Range", "bytes=0-1, 10-13,-2"}}});
  ASSERT_EQ(w.status(), 206);
  std::string ctype = w.sent_header().Get("Content-Type");
  const std::string prefix = "multipart/byteranges; boundary=";
  ASSERT_EQ(ctype.rfind(prefix, 0), 0u) << ctype;
  std::string boundary = ctype.substr(prefix.size());
  EXPECT_GE(boundary.size(), 16u);
  EXPECT_EQ(w.sent_header().Get("Content-Length"), std::to_string(w.body().size()));
  EXPECT_FALSE(w.sent_header().Has("Content-Range"));
  auto parts = ParseMultipart(w.body(), boundary);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].first,
            "Content-Range: bytes 0-1/100\r\nContent-Type: text/plain; charset=utf-8");
  EXPECT_EQ(parts[0].second, "00");
  EXPECT_EQ(parts[1].first,
            "Content-Range: bytes 10-13/100\r\nContent-Type: text/plain; charset=utf-8");
  EXPECT_EQ(parts[1].second, "0506");
  EXPECT_EQ(parts[2].second, "49");

  // Each answer gets its own boundary.
  ResponseRecorder w2 = Serve({"GET", "/static/a.txt", "", {{"Range", "bytes=0-1,3-4"}}});
  EXPECT_NE(w2.sent_header().Get("Content-Type"), ctype);
}

// An empty file overlaps no range: every form of Range gets 416 with the
// file's size, and without a Range the file is served as usual.
TEST_F(FileServerTest, EmptyFileAndRanges) {
  using H = std::vector<std::pair<std::string, std::string>>;
  auto range = [](std::string v) {
    return Req{"GET", "/static/empty.txt", "", H{{"Range", std::move(v)}}};
  };
  const Case cases[] = {
      {"first bytes", range("bytes=0-10"), 416, ErrorHeaders({{"Content-Range", "bytes */0"}}),
       "invalid range: failed to overlap\n"},
      {"open end",
       range("bytes=0-"),
       416,
       {{"Content-Range", "bytes */0"}},
       "invalid range: failed to overlap\n"},
      {"suffix",
       range("bytes=-5"),
       416,
       {{"Content-Range", "bytes */0"}},
       "invalid range: failed to overlap\n"},
      {"unparsable", range("bytes=x"), 416, {{"Content-Range", kAbsent}}, "invalid range\n"},
      {"no Range", Req{"GET", "/static/empty.txt"}, 200, {{"Content-Length", "0"}}, ""},
  };
  for (const Case& c : cases) Check(c, Serve(c.req));
}

TEST_F(FileServerTest, HeadSendsHeadersOnly) {
  ResponseRecorder w = Serve({"HEAD", "/static/a.txt"});
  EXPECT_EQ(w.status(), 200);
  EXPECT_EQ(w.sent_header().Get("Content-Length"), "100");
  EXPECT_EQ(w.body(), "");
}

// A file whose bytes the system keeps in memory is sent from there, whole
// or in ranges, with the same head. The kept bytes here differ from the
// file's, to show which were sent.
TEST_F(FileServerTest, KeptBytesAreSentInPlaceOfTheFile) {
  class KeepingEnv : public fs::EnvWrapper {
   public:
    KeepingEnv() : EnvWrapper(fs::Env::Default()) {}
    fs::OsError Open(const std::string& path, fs::Entry* out) override {
      fs::OsError err = EnvWrapper::Open(path, out);
      if (!err && !out->is_dir) {
        std::string kept = Hundred();
        for (char& c : kept) c = static_cast<char>(c + 'a' - '0');  // "aaabac..."
        out->contents = std::make_shared<const std::string>(kept);
      }
      return err;
    }
  } env;
  ResponseRecorder whole = Serve({"GET", "/static/a.txt"}, &env);
  EXPECT_EQ(whole.status(), 200);
  EXPECT_EQ(whole.sent_header().Get("Content-Length"), "100");
  EXPECT_EQ(whole.body().substr(0, 6), "aaabac");
  EXPECT_EQ(whole.body().size(), 100u);

  ResponseRecorder one = Serve({"GET", "/static/a.txt", "", {{"Range", "bytes=10-13"}}}, &env);
  EXPECT_EQ(one.status(), 206);
  EXPECT_EQ(one.body(), "afag");

  ResponseRecorder several = Serve({"GET", "/static/a.txt", "", {{"Range", "bytes=0-1,-2"}}}, &env);
  EXPECT_EQ(several.status(), 206);
  std::string ctype = several.sent_header().Get("Content-Type");
  auto parts = ParseMultipart(several.body(), ctype.substr(ctype.find('=') + 1));
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].second, "aa");
  EXPECT_EQ(parts[1].second, "ej");
}

TEST_F(FileServerTest, EditsShowAtTheNextRequest) {
  EXPECT_EQ(Serve({"GET", "/static/site.css"}).body(), "body{}");
  tree_.Write("static/site.css", "p{color:red}");
  EXPECT_EQ(Serve({"GET", "/static/site.css"}).body(), "p{color:red}");
}

TEST(FileServerPaths, Helpers) {
  EXPECT_TRUE(ContainsDotDot(".."));
  EXPECT_TRUE(ContainsDotDot("/a\\..\\b"));
  EXPECT_FALSE(ContainsDotDot("/a..b/..c/"));
  EXPECT_FALSE(ContainsDotDot("/.../"));

  std::string dir, file;
  SplitFileName("./static/css/site.css", &dir, &file);
  EXPECT_EQ(dir, "./static/css/");
  EXPECT_EQ(file, "site.css");
  SplitFileName("a\\b", &dir, &file);
  EXPECT_EQ(dir, "a\\");
  EXPECT_EQ(file, "b");
  SplitFileName("static/", &dir, &file);
  EXPECT_EQ(file, "");

  EXPECT_EQ(HrefForName("a?b#c d/"), "a%3Fb%23c%20d/");
  EXPECT_EQ(HrefForName("c:d"), "./c:d");
  EXPECT_EQ(HrefForName("x/c:d"), "x/c:d");
  EXPECT_EQ(HrefForName("~a-b_c.d+e=f@g$h;i,j&k"), "~a-b_c.d+e=f@g$h;i,j&k");
  EXPECT_EQ(strings::HtmlEscape("<a href=\"x\">'&'</a>"),
            "&lt;a href=&#34;x&#34;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

}  // namespace
}  // namespace tavrelin::http
