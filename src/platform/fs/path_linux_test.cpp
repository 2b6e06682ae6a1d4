// Path joining with Linux's separator and no volume names.
#include <gtest/gtest.h>

#include "platform/fs/path.h"

namespace tavrelin::fs {
namespace {

// Without volume names "C:" is an ordinary element, so JoinPath puts a separator after it and
// gives "C:/template". A backslash still separates and is rewritten: "static\sub" and "template"
// come out as "static/sub/template".
TEST(PathLinux, JoinPath) {
  struct {
    const char* dir;
    const char* rel;
    const char* want;
  } cases[] = {
      {"", "template", "template"},
      {"", "", "."},
      {"./static", "template", "static/template"},
      {"static/", "template", "static/template"},
      {"/srv//static/.", "template", "/srv/static/template"},
      {"static\\sub", "template", "static/sub/template"},
      {"static", "../template", "template"},
      {"C:", "template", "C:/template"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinPath(c.dir, c.rel), c.want) << c.dir << " + " << c.rel;
  EXPECT_EQ(VolumeName("C:\\x"), "");
}

}  // namespace
}  // namespace tavrelin::fs
