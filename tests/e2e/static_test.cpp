// Static files over real sockets: types, redirects, listings, conditional
// and range requests, and every spelling of a way out of the directory.
#include <gtest/gtest.h>

#include "harness.h"

namespace e2e {
namespace {

class StaticTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = StaticDir();
    dir->Write("css/site.css", "body { margin: 0 }\n");
    dir->Write("a..b.css", "dots");
    dir->Write("hundred.txt", std::string(100, 'h'));
    dir->Write("noext", "<!DOCTYPE html><p>x</p>");
    dir->Write("blob.unknownext", std::string("\x00\x01\x02\x03", 4));
    dir->Write("template/page.html", "{{template \"x\"}}");
    outside_.Write("secret.txt", "secret");
    s_ = Serve({}, std::move(dir));
  }

  Response Get(const std::string& target, const std::string& extra = "",
               const std::string& method = "GET") {
    return Exchange(s_.port, method + " " + target + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n",
                    method == "HEAD");
  }

  TempDir outside_;
  Served s_;
};

TEST_F(StaticTest, ServesFilesWithTheirTypes) {
  Response css = Get("/static/css/site.css");
  EXPECT_EQ(css.status, 200);
  EXPECT_EQ(css.body, "body { margin: 0 }\n");
  EXPECT_EQ(css.Header("Content-Type"), "text/css; charset=utf-8");
  EXPECT_EQ(css.Header("Accept-Ranges"), "bytes");
  EXPECT_NE(css.Header("Last-Modified"), "");
  EXPECT_NE(css.Header("Content-Security-Policy"), "");

  EXPECT_EQ(Get("/static/a..b.css").body, "dots");
  EXPECT_EQ(Get("/static/noext").Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(Get("/static/blob.unknownext").Header("Content-Type"), "application/octet-stream");
  Response raw = Get("/static/template/page.html");
  EXPECT_EQ(raw.body, "{{template \"x\"}}");
  EXPECT_EQ(raw.Header("Content-Type"), "text/html; charset=utf-8");
  // A file's path with a slash added still names the file.
  EXPECT_EQ(Get("/static/css/site.css/").body, "body { margin: 0 }\n");
}

TEST_F(StaticTest, RefusalsRedirectsAndMissingFiles) {
  struct Case {
    std::string method, target;
    int status;
    std::string body, location;
  } cases[] = {
      {"HEAD", "/static/css/site.css", 405, "", ""},
      {"POST", "/static/css/site.css", 405, "Method Not Allowed\n", ""},
      {"GET", "/static/%2e%2e%5c..%5cx", 400, "invalid URL path\n", ""},
      {"GET", "/static/..%5csecret.txt", 400, "invalid URL path\n", ""},
      {"GET", "/static/%2e%2e/secret.txt", 400, "invalid URL path\n", ""},
      {"GET", "/static/index.html", 301, "", "./"},
      {"GET", "/static/css?v=1", 301, "", "css/?v=1"},
      {"GET", "/static/missing.js", 404, "404 page not found\n", ""},
      {"GET", "/static/hundred.txt/x", 404, "404 page not found\n", ""},
      {"GET", "/static/CON", 500, "500 Internal Server Error\n", ""},
      {"GET", "/static/aux.txt", 500, "500 Internal Server Error\n", ""},
      {"GET", "/static/a:b", 500, "500 Internal Server Error\n", ""},
      {"GET", "/static/a%00b", 500, "500 Internal Server Error\n", ""},
  };
  for (const Case& c : cases) {
    Response r = Get(c.target, "", c.method);
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.target;
    if (c.method != "HEAD") {
      EXPECT_EQ(r.body, c.body) << c.target;
    }
    EXPECT_EQ(r.Header("Location"), c.location) << c.target;
  }
}

TEST_F(StaticTest, NothingOutsideTheDirectoryIsReachable) {
  std::string up = outside_.path();  // an absolute path elsewhere
  for (const std::string& target : std::vector<std::string>{
           "/static/../" + up + "/secret.txt", "/static/%2e%2e%2f%2e%2e%2fetc/passwd",
           "/static/..%2f..%2f..%2fetc%2fpasswd", "/static/\\..\\..\\etc\\passwd",
           "/static//etc/passwd", "/static/" + std::string(5000, 'a')}) {
    Response r = Get(target);
    EXPECT_NE(r.status, 200) << target;
    EXPECT_EQ(r.body.find("root:"), std::string::npos) << target;
    EXPECT_EQ(r.body.find("secret"), std::string::npos) << target;
  }
}

TEST_F(StaticTest, DirectoriesListOrServeTheirIndex) {
  s_.dir->Mkdir("css/img");
  s_.dir->Write("css/q?.txt", "q");
  s_.dir->Write("css/<b>.txt", "b");
  Response listing = Get("/static/css/");
  EXPECT_EQ(listing.status, 200);
  EXPECT_EQ(listing.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(listing.body,
            "<!doctype html>\n"
            "<meta name=\"viewport\" content=\"width=device-width\">\n"
            "<pre>\n"
            "<a href=\"%3Cb%3E.txt\">&lt;b&gt;.txt</a>\n"
            "<a href=\"img/\">img/</a>\n"
            "<a href=\"q%3F.txt\">q?.txt</a>\n"
            "<a href=\"site.css\">site.css</a>\n"
            "</pre>\n");

  // The template directory holds an index.html: it is served in place of a listing.
  EXPECT_EQ(Get("/static/template/").body, "<!DOCTYPE html><p>remote</p>\n");
  s_.dir->Write("index.html", "<p>home</p>");
  EXPECT_EQ(Get("/static/").body, "<p>home</p>");
}

TEST_F(StaticTest, ConditionalAndRangeRequests) {
  Response full = Get("/static/hundred.txt");
  ASSERT_EQ(full.status, 200);
  std::string modified = full.Header("Last-Modified");
  Response again = Get("/static/hundred.txt", "If-Modified-Since: " + modified + "\r\n");
  EXPECT_EQ(again.status, 304);
  EXPECT_EQ(again.body, "");
  EXPECT_FALSE(again.HasHeader("Content-Type"));

  Response part = Get("/static/hundred.txt", "Range: bytes=0-9\r\n");
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.Header("Content-Range"), "bytes 0-9/100");
  EXPECT_EQ(part.body, std::string(10, 'h'));

  Response beyond = Get("/static/hundred.txt", "Range: bytes=200-\r\n");
  EXPECT_EQ(beyond.status, 416);
  EXPECT_EQ(beyond.Header("Content-Range"), "bytes */100");
  EXPECT_EQ(beyond.body, "invalid range: failed to overlap\n");

  Response multi = Get("/static/hundred.txt", "Range: bytes=0-1,5-6\r\n");
  EXPECT_EQ(multi.status, 206);
  EXPECT_EQ(multi.Header("Content-Type").rfind("multipart/byteranges; boundary=", 0), 0u);

  EXPECT_EQ(Get("/static/hundred.txt", "If-Match: \"nope\"\r\n").status, 412);
  EXPECT_EQ(Get("/static/hundred.txt", "If-None-Match: *\r\n").status, 304);
}

TEST_F(StaticTest, EditsShowAtTheNextRequest) {
  EXPECT_EQ(Get("/static/a..b.css").body, "dots");
  s_.dir->Write("a..b.css", "changed");
  EXPECT_EQ(Get("/static/a..b.css").body, "changed");
  Response big;
  s_.dir->Write("big.bin", std::string(3 << 20, 'b'));
  big = Get("/static/big.bin");
  EXPECT_EQ(big.status, 200);
  EXPECT_EQ(big.body.size(), size_t{3} << 20);
}

}  // namespace
}  // namespace e2e
