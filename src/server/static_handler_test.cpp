// Tests of staticFileHandler: only GET is served, and the file name is the
// static path followed by the URL path without "/static".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/http/testing/recorder.h"
#include "server/app.h"

namespace tavrelin::server {
namespace {

class StaticFileHandlerTest : public ::testing::Test {
 protected:
  StaticFileHandlerTest() {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("tavrelin-static-" + std::to_string(rd()));
    std::filesystem::create_directories(root_ / "css");
    std::ofstream(root_ / "css" / "site.css", std::ios::binary) << "body{}";
    std::ofstream(root_ / "staticfile.txt", std::ios::binary) << "s";
  }
  ~StaticFileHandlerTest() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  http::ResponseRecorder Get(const std::string& static_path, const std::string& method,
                             const std::string& path) {
    App app;
    app.staticPath = static_path;
    http::Request r;
    r.method = method;
    r.path = r.raw_path = r.target = path;
    http::ResponseRecorder w;
    app.staticFileHandler(w, r);
    return w;
  }

  std::string root() const {
    std::u8string u = root_.u8string();
    return std::string(u.begin(), u.end());
  }

  std::filesystem::path root_;
};

TEST_F(StaticFileHandlerTest, OnlyGet) {
  for (const char* method : {"HEAD", "POST", "PUT", "get", "GET "}) {
    http::ResponseRecorder w = Get(root(), method, "/static/css/site.css");
    EXPECT_EQ(w.status(), 405) << method;
    EXPECT_EQ(w.body(), "Method Not Allowed\n");
    EXPECT_EQ(w.sent_header().Get("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_FALSE(w.sent_header().Has("Allow"));
  }
}

TEST_F(StaticFileHandlerTest, FileNameIsStaticPathPlusRest) {
  const struct {
    std::string static_path;
    std::string path;
    int status;
    std::string body;
  } cases[] = {
      {root(), "/static/css/site.css", 200, "body{}"},
      {root() + "/", "/static/css/site.css", 200, "body{}"},
      {root() + "/css", "/static/site.css", 200, "body{}"},
      // Only the first seven bytes go: "/staticfile.txt" keeps "file.txt".
      {root() + "/static", "/staticfile.txt", 200, "s"},
      {root(), "/static/css", 301, ""},
      {root(), "/static/missing.css", 404, "404 page not found\n"},
      {root(), "/static/../x", 400, "invalid URL path\n"},
  };
  for (const auto& c : cases) {
    http::ResponseRecorder w = Get(c.static_path, "GET", c.path);
    EXPECT_EQ(w.status(), c.status) << c.static_path << " " << c.path;
    EXPECT_EQ(w.body(), c.body) << c.static_path << " " << c.path;
  }
  http::ResponseRecorder w = Get(root(), "GET", "/static/css/site.css");
  EXPECT_EQ(w.sent_header().Get("Content-Type"), "text/css; charset=utf-8");
  EXPECT_EQ(w.sent_header().Get("Accept-Ranges"), "bytes");
  EXPECT_TRUE(w.sent_header().Has("Last-Modified"));
}

}  // namespace
}  // namespace tavrelin::server
