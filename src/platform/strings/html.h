// HtmlEscape: text made safe to place in HTML, between tags or inside a
// quoted attribute value (template output, directory listings).
#pragma once

#include <string>
#include <string_view>

namespace tavrelin::strings {

// HtmlNul says what HtmlEscape does with a NUL byte.
enum class HtmlNul {
  kKeep,     // left as it is
  kReplace,  // written as U+FFFD, which HTML parsers put in its place anyway
};

// HtmlEscape returns `s` with & < > " ' replaced by &amp; &lt; &gt; &#34;
// &#39;; every other byte is unchanged except NUL, as `nul` says.
std::string HtmlEscape(std::string_view s, HtmlNul nul = HtmlNul::kKeep);

}  // namespace tavrelin::strings
