// Execution tables: template text to output, or to the error it fails with.
#include <gtest/gtest.h>

#include "platform/tmpl/set.h"

namespace tavrelin::tmpl {
namespace {

struct Case {
  const char* text;
  const char* want;  // output, or the error text when `fails`
  bool fails = false;
};

// Run parses `text` as the one file "t" and executes it without data.
std::pair<std::string, Error> RunText(const std::string& text, const Value* data = nullptr) {
  auto [set, err] = ParseSet({{"t", text}});
  if (err) return {"", err};
  StringWriter w;
  Error e = set->Execute(w, data);
  return {w.str(), e};
}

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    auto [out, err] = RunText(c.text);
    if (c.fails) {
      EXPECT_EQ(err.text(), c.want) << c.text;
    } else {
      EXPECT_FALSE(err) << c.text << ": " << err.text();
      EXPECT_EQ(out, c.want) << c.text;
    }
  }
}

TEST(Exec, TextTrimAndComments) {
  Check({
      {"plain text", "plain text"},
      {"", ""},
      {"a {{- \"b\" -}} c", "abc"},
      {"a \n\t{{- \"b\"}} c", "ab c"},
      {"a {{\"b\" -}}\n\n c", "a bc"},
      {"a{{-1}}b", "a-1b"},  // "{{-1" is no trim marker: it needs a space
      {"a{{/* note */}}b", "ab"},
      {"a {{- /* note */ -}} b", "ab"},
      {"x{{/* multi\nline */}}y", "xy"},
      {"{{\"}}\"}}", "}}"},
      {"a}}b", "a}}b"},
  });
}

TEST(Exec, LiteralsAndPrinting) {
  Check({
      {"{{1}} {{-2}} {{0x1F}} {{0o17}} {{017}} {{0b101}} {{1_000}}", "1 -2 31 15 15 5 1000"},
      {"{{1.5}} {{1e3}} {{.5}} {{1.0}} {{1e6}} {{123456.0}} {{1e-5}} {{0.0001}}",
       "1.5 1000 0.5 1 1e+06 123456 1e-05 0.0001"},
      {"{{0x1p-2}} {{1234567.0}}", "0.25 1.234567e+06"},
      {"{{'a'}} {{'\\n'}} {{'\\''}} {{'é'}}", "97 10 39 233"},
      {"{{\"a\\tb\\\"\\x41\\u00e9\"}}", "a\tb\"Aé"},
      {"{{`raw\\n`}}", "raw\\n"},
      {"{{true}} {{false}}", "true false"},
      {"{{.}}", "<no value>"},
      {"{{print .}}", "<nil>"},
      {"{{print nil}}", "<nil>"},
      {"{{\"<b>&amp;\"}}", "<b>&amp;"},  // no escaping of any kind
  });
}

TEST(Exec, VariablesAndPipelines) {
  Check({
      {"{{$x := 1}}{{$x}}", "1"},
      {"{{$x := 1}}{{$x = 2}}{{$x}}", "2"},
      {"{{$}}", "<no value>"},
      {"{{$x := \"a\"}}{{if true}}{{$x = \"b\"}}{{$y := 3}}{{end}}{{$x}}", "b"},
      {"{{\"x\" | printf \"%s-%s\" \"y\"}}", "y-x"},
      {"{{1 | print 2 | print 3}}", "32 1"},  // no space before a string operand
      {"{{(print 1 2) | len}}", "3"},
      // Calls of up to three arguments and longer ones, nested in each other.
      {"{{3 | print 1 2}} {{4 | print 1 2 3}} {{print 1 (print 2 3 4 5) 6 7}}",
       "1 2 3 1 2 3 4 12 3 4 56 7"},
      {"{{print (len \"abc\") (index \"abc\" 0)}}", "3 97"},
      {"{{$x := (print \"q\")}}{{$x}}{{$x | len}}", "q1"},
      // A called template's $ is its own dot; the caller's variables are back after it.
      {"{{define \"a\"}}{{$}}{{$z := 9}}{{$z}}{{end}}"
       "{{define \"b\"}}{{$y := .}}{{template \"a\" 3}}{{$y}}{{$}}{{end}}"
       "{{$x := 1}}{{template \"b\" 2}}{{$x}}{{$}}",
       "39221<no value>"},
  });
}

TEST(Exec, IfWithElse) {
  Check({
      {"{{if 1}}a{{else}}b{{end}}", "a"},
      {"{{if 0}}a{{else}}b{{end}}", "b"},
      {"{{if \"\"}}a{{else if 0}}b{{else if \"x\"}}c{{else}}d{{end}}", "c"},
      {"{{if not 0}}a{{end}}-", "a-"},
      {"{{if .}}a{{else}}none{{end}}", "none"},
      {"{{with \"v\"}}[{{.}}]{{else}}none{{end}}", "[v]"},
      {"{{with 0}}[{{.}}]{{else}}none{{end}}", "none"},
      {"{{with 0}}a{{else with \"w\"}}{{.}}{{end}}", "w"},
      {"{{with $x := \"v\"}}{{$x}}{{.}}{{end}}", "vv"},
      {"{{if and 1 0}}a{{else}}b{{end}}", "b"},
  });
}

TEST(Exec, DefineTemplateBlock) {
  Check({
      {"{{define \"a\"}}A{{.}}{{end}}{{template \"a\" \"x\"}}|{{template \"a\"}}",
       "Ax|A<no value>"},
      {"{{block \"b\" 5}}[{{.}}]{{end}}", "[5]"},
      {"{{define \"a\"}}{{$}}{{end}}{{$x := 1}}{{template \"a\" 2}}", "2"},
      {"{{define \"r\"}}{{if lt (len .) 3}}{{len .}}{{template \"r\" (print . "
       "\"x\")}}{{end}}{{end}}"
       "{{template \"r\" \"\"}}",
       "012"},
  });
}

TEST(Exec, Errors) {
  Check({
      {"{{template \"nope\"}}",
       "template: t:1:11: executing \"t\" at <{{template \"nope\"}}>: template \"nope\" not "
       "defined",
       true},
      {"line1\nab{{index \"abc\" 5}}",
       "template: t:2:4: executing \"t\" at <index \"abc\" 5>: error calling index: index out of "
       "range: 5",
       true},
      {"{{define \"d\"}}\n {{len 3}}{{end}}{{template \"d\"}}",
       "template: t:2:3: executing \"d\" at <len 3>: error calling len: len of type int", true},
      // A failure while arguments are evaluated lets go of those made so far
      // (heap strings, so that a leak would show under the sanitizers).
      {"{{print (print \"a string longer than a short one\") (index \"x\" 5)}}",
       "template: t:1:52: executing \"t\" at <index \"x\" 5>: error calling index: index out of "
       "range: 5",
       true},
      {"{{print 1 2 (print \"a string longer than a short one\") (index \"x\" 5)}}",
       "template: t:1:56: executing \"t\" at <index \"x\" 5>: error calling index: index out of "
       "range: 5",
       true},
      {"{{nil}}", "template: t:1:2: executing \"t\" at <nil>: nil is not a command", true},
      {"{{1 2}}", "template: t:1:2: executing \"t\" at <1>: can't give argument to non-function 1",
       true},
      {"{{\"s\".X}}", "template: t:1: unexpected . after term \"\\\"s\\\"\"", true},
      {"{{(print 1).X}}",
       "template: t:1:11: executing \"t\" at <(print 1).X>: can't evaluate field X in type string",
       true},
      {"{{printf 1}}", "template: t:1:9: executing \"t\" at <1>: expected string; found 1", true},
      {"{{not}}",
       "template: t:1:2: executing \"t\" at <not>: wrong number of args for not: want 1 got 0",
       true},
      {"{{eq 1}}",
       "template: t:1:2: executing \"t\" at <eq 1>: error calling eq: missing argument for "
       "comparison",
       true},
      {"{{99999999999999999999}}", "template: t:1: integer overflow: \"99999999999999999999\"",
       true},
      {"{{18446744073709551615}}",
       "template: t:1:2: executing \"t\" at <18446744073709551615>: 18446744073709551615 overflows "
       "int",
       true},
      {"{{template \"a-very-long-template-name\"}}",
       "template: t:1:11: executing \"t\" at <{{template \"a-very-l...>: template "
       "\"a-very-long-template-name\" not defined",
       true},
  });
}

TEST(Exec, FieldsOfData) {
  Value data(Value::Map{{"Name", Value("<me>")},
                        {"List", Value(Value::List{Value(1), Value("two")})},
                        {"Sub", Value(Value::Map{{"X", Value(true)}})}});
  struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"{{.Name}}", "<me>"},
      {"{{.Sub.X}}", "true"},
      {"{{.Missing}}", "<no value>"},
      {"{{len .List}} {{index .List 1}} {{slice .List 1}}", "2 two [two]"},
      {"{{with .Sub}}{{.X}}{{end}}", "true"},
      {"{{$.Name}}", "<me>"},
      {"{{.}}", "map[List:[1 two] Name:<me> Sub:map[X:true]]"},
  };
  for (const auto& c : cases) {
    auto [out, err] = RunText(c.text, &data);
    EXPECT_FALSE(err) << c.text << ": " << err.text();
    EXPECT_EQ(out, c.want) << c.text;
  }
  auto [out, err] = RunText("{{.Name.X}}", &data);
  EXPECT_EQ(err.text(),
            "template: t:1:7: executing \"t\" at <.Name.X>: can't evaluate field X in type string");
}

}  // namespace
}  // namespace tavrelin::tmpl
