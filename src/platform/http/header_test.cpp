// Tests of CanonicalHeaderKey and the Header map.
#include "platform/http/header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrelin::http {
namespace {

TEST(CanonicalHeaderKey, Table) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"content-type", "Content-Type"},
      {"CONTENT-LENGTH", "Content-Length"},
      {"x-content-type-options", "X-Content-Type-Options"},
      {"Content-Security-Policy", "Content-Security-Policy"},
      {"www-authenticate", "Www-Authenticate"},
      {"a--b-", "A--B-"},
      {"-x", "-X"},
      {"x_y-1a", "X_y-1a"},
      {"", ""},
      // Not a token: left as it is.
      {"content type", "content type"},
      {"conTent:x", "conTent:x"},
      {"h\xc3\xa9"
       "ader",
       "h\xc3\xa9"
       "ader"},
  };
  for (const Case& c : cases) EXPECT_EQ(CanonicalHeaderKey(c.in), c.out) << c.in;
}

TEST(Header, LookupsIgnoreCaseAndKeepOrder) {
  Header h;
  h.Add("content-type", "text/html");
  h.Add("X-Custom", "1");
  h.Add("CONTENT-TYPE", "text/plain");
  EXPECT_EQ(h.Get("Content-Type"), "text/html");
  EXPECT_EQ(h.Values("content-TYPE"), (std::vector<std::string>{"text/html", "text/plain"}));
  ASSERT_EQ(h.entries().size(), 2u);
  EXPECT_EQ(h.entries()[0].first, "Content-Type");
  EXPECT_EQ(h.entries()[1].first, "X-Custom");

  h.Set("content-type", "application/json");
  EXPECT_EQ(h.Values("Content-Type"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(h.entries()[0].first, "Content-Type");  // keeps its place

  h.Del("CONTENT-type");
  EXPECT_FALSE(h.Has("Content-Type"));
  EXPECT_EQ(h.Get("Content-Type"), "");
  EXPECT_TRUE(h.Values("Content-Type").empty());
  h.Del("absent");
  EXPECT_EQ(h.entries().size(), 1u);
}

TEST(Header, EmptyValueIsPresent) {
  Header h;
  h.Set("Accept", "");
  EXPECT_TRUE(h.Has("accept"));
  EXPECT_EQ(h.Get("accept"), "");
  EXPECT_FALSE(h.Has("Accept-Encoding"));
}

}  // namespace
}  // namespace tavrelin::http
