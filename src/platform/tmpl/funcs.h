// The builtin functions of the template language: and, or, not, eq, ne, lt,
// le, gt, ge, len, index, slice, print, printf, println, html, js, urlquery.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tmpl/value.h"

namespace tavrelin::tmpl {

// Builtin describes one function: its argument count (max -1: any number),
// whether its arguments take nil for "no data" (print-like functions) and
// whether the first argument must be a string (printf's format).
struct Builtin {
  std::string_view name;
  int min_args;
  int max_args;
  bool any_args;
  bool string_first;
  // Call computes the result; on failure it returns false and sets *err to
  // the function's message (e.g. "index out of range: 5").
  bool (*call)(std::span<const Value> args, Value* out, std::string* err);
};

// FindBuiltin returns the function named `name`, or null.
const Builtin* FindBuiltin(std::string_view name);

// JSEscape and QueryEscape are the escapers behind js and urlquery (html's
// is strings::HtmlEscape).
std::string JSEscape(std::string_view s);
std::string QueryEscape(std::string_view s);

}  // namespace tavrelin::tmpl
