// The file responder's opened paths with Windows volume names.
#include <gtest/gtest.h>

#include "platform/http/fileserver/fileserver.h"

namespace tavrelin::http {
namespace {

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
