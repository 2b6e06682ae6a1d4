// Template loading with a symbolic link to a directory on Windows. Creating
// a link needs developer mode or privileges; without them the test skips.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/fs/temp_tree_test_util.h"
#include "platform/tmpl/set.h"
#include "server/app.h"

namespace tavrelin::server {
namespace {

using fs::testing::TempTree;

TEST(TemplatesWin32, WalkDoesNotDescendThroughDirectoryLinks) {
  TempTree tree;
  tree.Write("elsewhere/inner.html", "not reached");
  tree.Write("static/template/a.html", "A");
  std::wstring link = tree.path("static/template/sub").wstring();
  std::wstring target = tree.path("elsewhere").wstring();
  CreateSymbolicLinkW(link.c_str(), target.c_str(),
                      SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "this system cannot create symbolic links here";
  }
  App app;
  app.staticPath = tree.root() + "\\static";
  ASSERT_FALSE(app.initTemplates());
  EXPECT_EQ(app.cachedTemplates->Names(), std::vector<std::string>{"a.html"});
}

}  // namespace
}  // namespace tavrelin::server
