// Path joining with Windows volume names: the template directory and the
// file responder's opened paths.
#include <gtest/gtest.h>

#include "platform/http/fileserver.h"

namespace tavrelin::http {
namespace {

TEST(FileServerPathsWin32, JoinPath) {
  struct {
    const char* dir;
    const char* rel;
    const char* want;
  } cases[] = {
      {"", "template", "template"},
      {"./static", "template", "static\\template"},
      {"static\\", "template", "static\\template"},
      {"C:", "template", "C:template"},
      {"c:", "template", "c:template"},
      {"C:\\", "template", "C:\\template"},
      {"C:static", "template", "C:static\\template"},
      {"C:", "/x", "C:\\x"},
      {"\\\\host\\share", "template", "\\\\host\\share\\template"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinPath(c.dir, c.rel), c.want) << c.dir << " + " << c.rel;
}

TEST(FileServerPathsWin32, LocalPathInsideABareDrive) {
  std::string out;
  ASSERT_TRUE(LocalPath("C:", "x", &out));
  EXPECT_EQ(out, "C:\\x");
  ASSERT_TRUE(LocalPath("C:", "", &out));
  EXPECT_EQ(out, "C:\\");
  ASSERT_TRUE(LocalPath("./static/", "a.css", &out));
  EXPECT_EQ(out, "static\\a.css");
}

}  // namespace
}  // namespace tavrelin::http
