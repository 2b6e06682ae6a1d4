// Tests for the process-wide logger's line format and its silent mode.
#include "platform/log/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

namespace tavrelin::log {
namespace {

std::string ReadAll(std::FILE* f) {
  std::rewind(f);
  std::string out;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return out;
}

TEST(LogTest, LinesCarryDateAndTimePrefix) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  SetOutput(f);
  EXPECT_TRUE(Enabled());
  Print("hello");
  Printf("Request: %s %s from %s", "GET", "/a b", "10.0.0.7:5");
  Print("already ends\n");
  SetOutput(nullptr);
  std::string text = ReadAll(f);
  std::fclose(f);
  std::regex line(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
  std::smatch m;
  std::string expected_tail[] = {"hello\n", "Request: GET /a b from 10.0.0.7:5\n",
                                 "already ends\n"};
  size_t pos = 0;
  for (const std::string& tail : expected_tail) {
    std::string rest = text.substr(pos);
    ASSERT_TRUE(std::regex_search(rest, m, line, std::regex_constants::match_continuous)) << rest;
    ASSERT_EQ(rest.substr(m.length(), tail.size()), tail);
    pos += m.length() + tail.size();
  }
  EXPECT_EQ(pos, text.size());
}

TEST(LogTest, DiscardsWithoutOutput) {
  SetOutput(nullptr);
  EXPECT_FALSE(Enabled());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  Print("nowhere");
  Printf("%s", "nowhere");
  std::fflush(stdout);
  std::fflush(stderr);
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
}

// A fatal failure is never silent: with an output set the line goes there
// (and nothing to standard error), without one it goes to standard error.
TEST(LogDeathTest, FatalLineReachesStandardErrorOnlyWhenDiscarding) {
  EXPECT_EXIT(
      {
        SetOutput(nullptr);
        Fatal("cannot listen");
      },
      ::testing::ExitedWithCode(1), "^.+/.+/.+ .+:.+:.+ cannot listen\n$");
  EXPECT_EXIT(
      {
        SetOutput(stdout);
        Fatal("cannot listen");
      },
      ::testing::ExitedWithCode(1), "^$");
}

// The hook runs after the line is out and before the exit, whose status it
// does not change.
TEST(LogDeathTest, FatalCallsItsHookBetweenLineAndExit) {
  EXPECT_EXIT(
      {
        SetOutput(nullptr);
        SetBeforeFatalExit([] { std::fputs("hook\n", stderr); });
        Fatal("cannot listen");
      },
      ::testing::ExitedWithCode(1), "^.+ cannot listen\nhook\n$");
}

}  // namespace
}  // namespace tavrelin::log
