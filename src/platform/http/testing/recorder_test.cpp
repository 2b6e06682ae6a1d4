// Tests that ResponseRecorder refuses what the connection's writer refuses,
// so that a handler's fault shows in tests that use the recorder.
#include "platform/http/testing/recorder.h"

#include <gtest/gtest.h>

namespace tavrelin::http {
namespace {

TEST(ResponseRecorder, RefusesBodiesTheWriterRefuses) {
  constexpr char kNoBody[] = "http: request method or response status code does not allow body";
  constexpr char kTooLong[] = "http: wrote more than the declared Content-Length";
  struct {
    int status;
    const char* content_length;  // "" for none
    const char* write;
    const char* err;
    const char* body;
  } cases[] = {
      {200, "", "abc", "", "abc"},   {204, "", "abc", kNoBody, ""},
      {304, "", "abc", kNoBody, ""}, {101, "", "x", kNoBody, ""},
      {200, "3", "abc", "", "abc"},  {200, "3", "abcd", kTooLong, ""},
      {404, "0", "x", kTooLong, ""},
  };
  for (const auto& c : cases) {
    ResponseRecorder w;
    if (*c.content_length != '\0') w.header().Set("Content-Length", c.content_length);
    w.WriteHeader(c.status);
    Error err = w.Write(c.write);
    EXPECT_EQ(err.text(), c.err) << c.status << " " << c.content_length;
    EXPECT_EQ(w.body(), c.body) << c.status << " " << c.content_length;
    EXPECT_EQ(w.refused_writes(), *c.err == '\0' ? 0 : 1);
  }

  // The declared length counts everything written, by Write and WriteFile.
  ResponseRecorder w;
  w.header().Set("Content-Length", "4");
  EXPECT_FALSE(w.Write("ab"));
  EXPECT_FALSE(w.Write("cd"));
  EXPECT_EQ(w.Write("e").text(), kTooLong);
  EXPECT_EQ(w.WriteFile(-1, 0, 1).text(), kTooLong);
  EXPECT_EQ(w.body(), "abcd");
}

}  // namespace
}  // namespace tavrelin::http
