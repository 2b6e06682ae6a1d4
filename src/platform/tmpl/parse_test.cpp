// Parse error table: each text must fail with exactly this message.
#include <gtest/gtest.h>

#include "platform/tmpl/parse.h"

namespace tavrelin::tmpl {
namespace {

Error ParseText(const std::string& text) {
  TreeMap trees;
  return ParseFile("t", std::make_shared<const std::string>(text), &trees);
}

TEST(Parse, Errors) {
  struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"{{print 1}", "template: t:1: unexpected \"}\" in operand"},
      {"a\nb\n{{.X!}}", "template: t:3: bad character U+0021 '!'"},
      {"{{if 1}}x", "template: t:1: unexpected EOF"},
      {"{{end}}", "template: t:1: unexpected {{end}}"},
      {"{{else}}", "template: t:1: unexpected {{else}}"},
      {"{{if 1}}{{else}}{{else}}{{end}}", "template: t:1: expected end; found {{else}}"},
      {"{{with 1}}{{else if 1}}{{end}}", "template: t:1: unexpected <if> in input"},
      {"{{range .}}{{end}}", "template: t:1: {{range}} is not supported"},
      {"{{break}}", "template: t:1: {{break}} outside {{range}}"},
      {"{{foo}}", "template: t:1: function \"foo\" not defined"},
      {"{{$x}}", "template: t:1: undefined variable \"$x\""},
      {"{{if 1}}{{$x := 1}}{{end}}{{$x}}", "template: t:1: undefined variable \"$x\""},
      {"{{$x := 1}}{{define \"d\"}}{{$x}}{{end}}", "template: t:1: undefined variable \"$x\""},
      {"{{$x, $y := 1}}", "template: t:1: too many declarations in command"},
      {"{{$x := 1, 2}}", "template: t:1: unexpected \",\" in operand"},
      {"{{print | 1}}", "template: t:1: non executable command in pipeline stage 2"},
      {"{{1 |}}", "template: t:1: missing command"},
      {"{{}}", "template: t:1: missing value for command"},
      {"{{if}}{{end}}", "template: t:1: missing value for if"},
      {"{{ | }}", "template: t:1: unexpected \"|\" in command"},
      {"{{template x}}", "template: t:1: unexpected \"x\" in template clause"},
      {"{{template \"x\" }", "template: t:1: unexpected \"}\" in template clause"},
      {"{{block \"b\"}}{{end}}", "template: t:1: missing value for block clause"},
      {"{{define \"a\"}}x", "template: t:1: unexpected EOF"},
      {"{{define \"a\"}}x{{else}}{{end}}", "template: t:1: unexpected {{else}} in define clause"},
      {"{{define \"a\"}}a{{end}}{{define \"a\"}}b{{end}}",
       "template: t:1: template: multiple definition of template \"a\""},
      {"{{\"abc}}", "template: t:1: unterminated quoted string"},
      {"{{`abc}}", "template: t:1: unterminated raw quoted string"},
      {"{{'a}}", "template: t:1: unterminated character constant"},
      {"{{'ab'}}", "template: t:1: malformed character constant: 'ab'"},
      {"{{\"\\q\"}}", "template: t:1: invalid syntax"},
      {"{{/* x }}", "template: t:1: unclosed comment"},
      {"{{/* x */ 1}}", "template: t:1: comment ends before closing delimiter"},
      {"{{1x}}", "template: t:1: bad number syntax: \"1x\""},
      {"{{1+2i}}", "template: t:1: complex numbers are not supported: \"1+2i\""},
      {"{{08}}", "template: t:1: integer overflow: \"08\""},
      {"{{1_}}", "template: t:1: illegal number syntax: \"1_\""},
      {"{{(1}}", "template: t:1: unclosed left paren"},
      {"{{1)}}", "template: t:1: unexpected right paren"},
      {"{{§}}", "template: t:1: unrecognized character in action: U+00A7 '§'"},
      {"{{$ :}}", "template: t:1: expected :="},
      {"{{..X}}", "template: t:1: unexpected . after term \".\""},
      {"x\n{{print\n1", "template: t:3: unclosed action started at t:2"},
      {"{{print \"a very long string\" }", "template: t:1: unexpected \"}\" in operand"},
      {"{{if 1 \"a very long string\" 2}}{{end}}{{end}}", "template: t:1: unexpected {{end}}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseText(c.text).text(), c.want) << c.text;
  }
}

TEST(Parse, NestingIsBounded) {
  std::string ok = "{{" + std::string(kMaxParseDepth - 1, '(') + "1" +
                   std::string(kMaxParseDepth - 1, ')') + "}}";
  EXPECT_FALSE(ParseText(ok)) << ParseText(ok).text();
  std::string deep = "{{" + std::string(kMaxParseDepth + 1, '(') + "1" +
                     std::string(kMaxParseDepth + 1, ')') + "}}";
  EXPECT_EQ(ParseText(deep).text(), "template: t:1: max expression depth exceeded");
  std::string ifs;
  for (int i = 0; i <= kMaxParseDepth; ++i) ifs += "{{if 1}}";
  EXPECT_EQ(ParseText(ifs).text(), "template: t:1: max expression depth exceeded");
}

TEST(Parse, NodesWriteTheirSource) {
  TreeMap trees;
  const std::string text =
      "a{{$x := print 1 (len \"s\") | printf \"%v\"}}{{if .A.B}}b{{else}}c{{end}}"
      "{{with $x}}{{$x.F}}{{end}}{{template \"n\" .}}{{/* c */}}";
  ASSERT_FALSE(ParseFile("t", std::make_shared<const std::string>(text), &trees));
  EXPECT_EQ(trees.at("t")->root->String(),
            "a{{$x := print 1 (len \"s\") | printf \"%v\"}}{{if .A.B}}b{{else}}c{{end}}"
            "{{with $x}}{{$x.F}}{{end}}{{template \"n\" .}}");
}

TEST(Parse, EmptyTrees) {
  struct {
    const char* text;
    bool empty;
  } cases[] = {
      {"", true},
      {" \n\t{{/* c */}} ", true},
      {"{{define \"x\"}}X{{end}}\n", true},
      {"x", false},
      {"{{1}}", false},
      {"{{if 0}}{{end}}", false},
  };
  for (const auto& c : cases) {
    TreeMap trees;
    ASSERT_FALSE(ParseFile("t", std::make_shared<const std::string>(c.text), &trees));
    EXPECT_EQ(IsEmptyTree(trees.at("t")->root.get()), c.empty) << c.text;
  }
}

}  // namespace
}  // namespace tavrelin::tmpl
