// Lexer: item sequences with their lines, trim markers and comments.
#include <gtest/gtest.h>

#include "platform/tmpl/lexer.h"

namespace tavrelin::tmpl {
namespace {

// Items renders every item as type-letter:text@line, up to EOF or error.
std::string Items(std::string_view in) {
  Lexer lex(in);
  std::string out;
  for (;;) {
    Item it = lex.Next();
    if (!out.empty()) out += ' ';
    if (it.type == ItemType::kEOF) return out + "EOF@" + std::to_string(it.line);
    if (it.type == ItemType::kError) return out + "ERR:" + it.err + "@" + std::to_string(it.line);
    out += std::string(it.val) + "@" + std::to_string(it.line);
  }
}

TEST(Lexer, Items) {
  struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"", "EOF@1"},
      {"a\nb", "a\nb@1 EOF@2"},
      {"x {{- .A.B -}} y", "x@1 {{@1 .A@1 .B@1 }}@1 y@1 EOF@1"},
      {"x\n{{$v := 'c' | f \"s\\\"\" `r`}}",
       "x\n@1 {{@2 $v@2  @2 :=@2  @2 'c'@2  @2 |@2  @2 f@2  @2 \"s\\\"\"@2  @2 `r`@2 }}@2 EOF@2"},
      {"a {{- /* c\n */ -}}\n b", "a@1 b@3 EOF@3"},
      {"{{if\n1}}", "{{@1 if@1 \n@1 1@2 }}@2 EOF@2"},
      {"{{(1)}}", "{{@1 (@1 1@1 )@1 }}@1 EOF@1"},
      {"{{-3 -}}", "{{@1 -3@1 }}@1 EOF@1"},
      {"{{3  -}}", "{{@1 3@1  @1 }}@1 EOF@1"},
      {"{{x", "{{@1 x@1 ERR:unclosed action@1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Items(c.in), c.want) << c.in;
}

TEST(Lexer, ItemStrings) {
  Lexer lex("{{end \"0123456789abc\"}}");
  lex.Next();
  EXPECT_EQ(lex.Next().String(), "<end>");
  lex.Next();
  EXPECT_EQ(lex.Next().String(), "\"\\\"012345678\"...");
  EXPECT_EQ(lex.Next().String(), "\"}}\"");
  EXPECT_EQ(lex.Next().String(), "EOF");
}

}  // namespace
}  // namespace tavrelin::tmpl
