// The deepest handler paths on the stack that an exchange runs on: the
// shipped page, and templates at the engine's limits (the deepest template
// recursion, and bodies nested until the engine's stack budget stops
// them), each served by a real server, whose exchanges run on fibers.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/fs/temp_tree_test_util.h"
#include "platform/http/server/server_test_util.h"
#include "platform/tmpl/set.h"
#include "server/app.h"

namespace tavrelin::server {
namespace {

std::string PageOver(const std::string& static_path) {
  auto [app, err] = NewApp(static_path, false);
  EXPECT_FALSE(err) << err.text();
  if (!app) return "";
  http::testing::TestServer server(app->Mux);
  return http::testing::RoundTrip(server.port(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
}

TEST(PageOnFiber, ShippedPage) {
  std::filesystem::path shipped = std::filesystem::path(TAVRELIN_SOURCE_DIR) / "static";
  if (!std::filesystem::exists(shipped / "template")) GTEST_SKIP() << "no shipped page";
  std::u8string u = shipped.u8string();
  std::string answer = PageOver(std::string(u.begin(), u.end()));
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer.substr(0, 80);
  EXPECT_NE(answer.find("data-key=\"VK_MEDIA_PLAY_PAUSE\""), std::string::npos);
}

TEST(PageOnFiber, DeepestTemplates) {
  std::string deep;
  for (int i = 0; i < 45; ++i) deep += "{{if 1}}{{with 2}}";
  deep += "{{template \"d\" (print (print (print 1)))}}";
  for (int i = 0; i < 45; ++i) deep += "{{end}}{{end}}";
  const std::string pages[] = {
      "{{define \"r\"}}x{{template \"r\"}}{{end}}{{template \"r\"}}",
      "{{define \"d\"}}" + deep + "{{end}}{{template \"d\"}}",
  };
  for (const std::string& page : pages) {
    fs::testing::TempTree tree;
    tree.Write("static/template/index.html", page);
    std::string answer = PageOver(tree.root() + "/static");
    // The engine stops each with an error, which the answer tells.
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 ")) << answer.substr(0, 80);
    EXPECT_TRUE(answer.find("exceeded maximum template depth (" +
                            std::to_string(tmpl::kMaxTemplateDepth) + ")") != std::string::npos ||
                answer.find("template nesting too deep") != std::string::npos)
        << answer;
  }
}

}  // namespace
}  // namespace tavrelin::server
