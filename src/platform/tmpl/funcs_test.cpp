// Builtin functions and printf formatting: template text to output or error.
#include <gtest/gtest.h>

#include "platform/tmpl/format.h"
#include "platform/tmpl/set.h"

namespace tavrelin::tmpl {
namespace {

std::pair<std::string, std::string> RunText(const std::string& text) {
  auto [set, err] = ParseSet({{"t", text}});
  if (err) return {"", err.text()};
  StringWriter w;
  Error e = set->Execute(w, nullptr);
  return {w.str(), e.text()};
}

TEST(Funcs, Results) {
  struct {
    const char* text;
    const char* want;
  } ok[] = {
      {"{{and 1 2}} {{and 1 0 2}} {{and \"\" (index \"x\" 5)}}", "2 0 "},  // short-circuits
      {"{{or 0 \"\" 3}} {{or 0 \"\"}} {{or 1 (index \"x\" 5)}}", "3  1"},
      {"{{not 0}} {{not \"a\"}} {{not nil}}", "true false true"},
      {"{{eq 1 1}} {{eq 1 2 3 1}} {{eq \"a\" \"b\"}} {{eq nil nil}} {{eq 1 nil}}",
       "true true false true false"},
      {"{{ne 1 2}} {{ne \"a\" \"a\"}} {{eq true true}}", "true false true"},
      {"{{lt 1 2}} {{le 2 2}} {{gt 1.5 2.5}} {{ge \"b\" \"a\"}}", "true true false true"},
      {"{{len \"héllo\"}} {{index \"abc\" 1}} {{slice \"abcdef\" 1 3}} {{slice \"abc\" 1}} "
       "{{slice \"abc\"}}",
       "6 98 bc bc abc"},
      {"{{print 1 2 \"a\" \"b\" 3}}|{{println 1 \"a\"}}|{{print}}", "1 2ab3|1 a\n|"},
      {"{{html \"<a href='x'>&\\\"\"}}", "&lt;a href=&#39;x&#39;&gt;&amp;&#34;"},
      {"{{html 1 2 nil}}", "1 2&lt;no value&gt;"},
      {"{{js \"a'b\\\"c<d>&=\\\\ \\n\"}}", "a\\'b\\\"c\\u003Cd\\u003E\\u0026\\u003D\\\\ \\u000A"},
      {"{{urlquery \"a b&c=d/é~\"}}", "a+b%26c%3Dd%2F%C3%A9~"},
      {"{{\"<x>\" | html}}", "&lt;x&gt;"},
  };
  for (const auto& c : ok) {
    auto [out, err] = RunText(c.text);
    EXPECT_EQ(err, "") << c.text;
    EXPECT_EQ(out, c.want) << c.text;
  }
}

TEST(Funcs, Errors) {
  struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"{{index \"abc\" 3}}", "error calling index: index out of range: 3"},
      {"{{index \"abc\" -1}}", "error calling index: index out of range: -1"},
      {"{{index \"abc\" \"x\"}}", "error calling index: cannot index slice/array with type string"},
      {"{{index nil 1}}", "error calling index: index of untyped nil"},
      {"{{index 5 1}}", "error calling index: can't index item of type int"},
      {"{{slice \"abc\" 2 1}}", "error calling slice: invalid slice index: 2 > 1"},
      {"{{slice \"abc\" 1 2 3}}", "error calling slice: cannot 3-index slice a string"},
      {"{{slice \"abc\" 4}}", "error calling slice: index out of range: 4"},
      {"{{len 3}}", "error calling len: len of type int"},
      {"{{len nil}}", "error calling len: len of untyped nil"},
      {"{{lt 1 1.5}}", "error calling lt: incompatible types for comparison"},
      {"{{lt true false}}", "error calling lt: invalid type for comparison"},
      {"{{eq 1 \"1\"}}", "error calling eq: incompatible types for comparison"},
      {"{{ne 1}}", "wrong number of args for ne: want 2 got 1"},
      {"{{printf}}", "wrong number of args for printf: want at least 1 got 0"},
      {"{{printf nil}}", "cannot assign nil to string"},
      {"{{printf (print 1 | len)}}", "wrong type for value; expected string; got int"},
  };
  for (const auto& c : cases) {
    auto [out, err] = RunText(c.text);
    EXPECT_TRUE(err.ends_with(c.want)) << c.text << " -> " << err;
    EXPECT_TRUE(err.starts_with("template: t:1:")) << err;
  }
}

TEST(Format, Printf) {
  struct {
    const char* format;
    std::vector<Value> args;
    const char* want;
  } table[] = {
      {"%d|%5d|%-5d|%05d|%+d", {42, 42, 42, -42, 42}, "42|   42|42   |-0042|+42"},
      {"%x|%X|%#x|%o|%#o|%O|%b|%.3d",
       {255, 255, 255, 8, 8, 8, 5, 7},
       "ff|FF|0xff|10|010|0o10|101|007"},
      {"%c|%q|%U|%#U", {65, 'x', 0x1F600, 'A'}, "A|'x'|U+1F600|U+0041 'A'"},
      {"%s|%q|%5s|%-5s|%.2s|%x|% X",
       {"hi", "a\"b\n", "ab", "ab", "héllo", "hi", "hi"},
       "hi|\"a\\\"b\\n\"|   ab|ab   |hé|6869|68 69"},
      {"%v|%f|%.2f|%e|%g|%8.3f|%G",
       {1.5, 1.5, 3.14159, 1234.5678, 1e21, 3.14159, 1e-7},
       "1.5|1.500000|3.14|1.234568e+03|1e+21|   3.142|1E-07"},
      {"%t|%v|%v|%v|%T|%T",
       {true, Value(), Value::List{1, "a"}, Value::Map{{"k", 1}}, 1.0, "s"},
       "true|<nil>|[1 a]|map[k:1]|float64|string"},
      {"%d|%s|%t", {"x", 1, nullptr}, "%!d(string=x)|%!s(int=1)|%!t(<nil>)"},
      {"%d %d", {1}, "1 %!d(MISSING)"},
      {"%d", {1, "a", 2}, "1%!(EXTRA string=a, int=2)"},
      {"100%%|%", {}, "100%|%!(NOVERB)"},
      {"%*d|%-*d|%.*f", {4, 1, 4, 2, 1, 3.14159}, "   1|2   |3.1"},
      {"%z", {1}, "%!z(int=1)"},
      {"%d", {Value(Value::List{1, 2})}, "[1 2]"},
  };
  for (const auto& c : table) EXPECT_EQ(Sprintf(c.format, c.args), c.want) << c.format;
}

TEST(Format, ShortestFloat) {
  struct {
    double f;
    const char* want;
  } cases[] = {
      {0, "0"},
      {1, "1"},
      {-2.5, "-2.5"},
      {100000, "100000"},
      {1e6, "1e+06"},
      {1e-4, "0.0001"},
      {1.5e-5, "1.5e-05"},
      {0.1, "0.1"},
      {1e100, "1e+100"},
      {123.456, "123.456"},
      {1.0 / 3, "0.3333333333333333"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortestFloat(c.f, 'g'), c.want) << c.f;
}

}  // namespace
}  // namespace tavrelin::tmpl
