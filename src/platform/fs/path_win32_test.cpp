// Path joining with Windows volume names: the template directory and the
// file responder's opened paths.
#include <gtest/gtest.h>

#include "platform/fs/path.h"

namespace tavrelin::fs {
namespace {

// "C:" takes no added separator, so what follows depends on `rel` alone: "template" stays relative
// to the drive, while "/x" brings its own root and, with the slash rewritten, becomes "C:\x".
TEST(PathWin32, JoinPath) {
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

// The result is a view into the argument, so "//host/share" keeps its forward slashes. A host with
// no share after it, a "." in place of the host and a digit as drive letter all give an empty
// name.
TEST(PathWin32, VolumeName) {
  struct {
    const char* path;
    const char* want;
  } cases[] = {
      {"C:\\x", "C:"},
      {"z:", "z:"},
      {"\\\\host\\share\\x", "\\\\host\\share"},
      {"//host/share", "//host/share"},
      {"\\\\host", ""},
      {"\\\\.\\pipe\\x", ""},
      {"1:\\x", ""},
      {"x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(VolumeName(c.path), c.want) << c.path;
}

}  // namespace
}  // namespace tavrelin::fs
