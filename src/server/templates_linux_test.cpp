// Template loading with symbolic links and unreadable entries (Linux only:
// creating symbolic links on Windows needs privileges).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/temp_tree_test_util.h"
#include "platform/tmpl/set.h"
#include "server/app.h"

namespace tavrelin::server {
namespace {

using fs::testing::TempTree;

TEST(TemplatesLinux, SymbolicLinks) {
  TempTree tree;
  tree.Write("elsewhere/inner.html", "not reached");
  tree.Write("file.txt", "linked file");
  tree.Write("static/template/a.html", "A");
  std::filesystem::create_directory_symlink(tree.path("elsewhere"),
                                            tree.path("static/template/dir.html"));
  std::filesystem::create_symlink(tree.path("file.txt"), tree.path("static/template/b.html"));
  App app;
  app.staticPath = tree.root() + "/static";
  // The link to a directory is judged by its own name like a file, and
  // reading it fails; the walk never goes through it.
  Error err = app.initTemplates();
  EXPECT_EQ(err.text(), "read " + tree.root() + "/static/template/dir.html: Is a directory");

  std::filesystem::remove(tree.path("static/template/dir.html"));
  std::filesystem::create_directory_symlink(tree.path("elsewhere"),
                                            tree.path("static/template/sub"));
  ASSERT_FALSE(app.initTemplates());
  EXPECT_EQ(app.cachedTemplates->Names(), (std::vector<std::string>{"a.html", "b.html"}));

  // A template directory that is itself a link is not descended either.
  std::filesystem::rename(tree.path("static/template"), tree.path("real"));
  std::filesystem::create_directory_symlink(tree.path("real"), tree.path("static/template"));
  EXPECT_EQ(app.initTemplates().text(), "no valid templates found in directory");
}

TEST(TemplatesLinux, BrokenLinkIsAReadError) {
  TempTree tree;
  tree.Mkdir("static/template");
  std::filesystem::create_symlink(tree.path("nothing"), tree.path("static/template/x.html"));
  App app;
  app.staticPath = tree.root() + "/static";
  EXPECT_EQ(app.initTemplates().text(),
            "open " + tree.root() + "/static/template/x.html: No such file or directory");
  EXPECT_EQ(app.cachedTemplates, nullptr);
}

TEST(TemplatesLinux, TemplateDirectoryIsAFile) {
  TempTree tree;
  tree.Write("static/template", "not a directory");
  App app;
  app.staticPath = tree.root() + "/static";
  EXPECT_EQ(app.initTemplates().text(), "no valid templates found in directory");
}

}  // namespace
}  // namespace tavrelin::server
