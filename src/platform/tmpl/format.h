// Formatting of values in the manner of the print, println and printf
// builtins: default forms ("<nil>", "[1 2]", "map[a:1]", shortest floats)
// and a printf with the usual verbs, flags, width and precision.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tmpl/value.h"

namespace tavrelin::tmpl {

// AppendValue appends `v` in its default form (the %v verb).
void AppendValue(std::string& out, const Value& v);

// Sprint joins the default forms, with a space between two operands when
// neither is a string.
std::string Sprint(std::span<const Value> args);

// Sprintln joins the default forms with spaces and ends with a newline.
std::string Sprintln(std::span<const Value> args);

// Sprintf formats `args` by `format`. Faults show in the output as the
// verbs' error forms: "%!d(string=x)", "%!d(MISSING)", "%!(EXTRA int=1)",
// "%!(NOVERB)", "%!(BADWIDTH)", "%!(BADPREC)".
std::string Sprintf(std::string_view format, std::span<const Value> args);

// ShortestFloat writes `f` with the fewest digits that read back exactly, as
// %v and %g do: exponent form ("1e+06") when the decimal exponent is below -4
// or at least 6, plain decimals otherwise. `verb` 'G' writes "E".
std::string ShortestFloat(double f, char verb);

// AppendRune appends the UTF-8 encoding of `r` (U+FFFD when invalid).
void AppendRune(std::string& out, int64_t r);

}  // namespace tavrelin::tmpl
