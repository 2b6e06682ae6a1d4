// Tests for HtmlEscape.
#include "platform/strings/html.h"

#include <gtest/gtest.h>

namespace tavrelin::strings {
namespace {

TEST(HtmlEscapeTest, Table) {
  struct Case {
    std::string in, keep, replace;  // outputs with HtmlNul::kKeep and kReplace
  } cases[] = {
      {"", "", ""},
      {"plain caf\xc3\xa9", "plain caf\xc3\xa9", "plain caf\xc3\xa9"},
      {"<a href=\"x\">'&'</a>", "&lt;a href=&#34;x&#34;&gt;&#39;&amp;&#39;&lt;/a&gt;",
       "&lt;a href=&#34;x&#34;&gt;&#39;&amp;&#39;&lt;/a&gt;"},
      {"&amp;", "&amp;amp;", "&amp;amp;"},  // already escaped text is escaped again
      {std::string("a\0b", 3), std::string("a\0b", 3),
       "a\xef\xbf\xbd"
       "b"},
      {"\xff\x01\n", "\xff\x01\n", "\xff\x01\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HtmlEscape(c.in), c.keep) << testing::PrintToString(c.in);
    EXPECT_EQ(HtmlEscape(c.in, HtmlNul::kReplace), c.replace) << testing::PrintToString(c.in);
  }
}

}  // namespace
}  // namespace tavrelin::strings
