// What the template loader asks of a file beyond the file system: the
// template-name rule and the bound on a template file's size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace tavrelin::server {

// TemplateNameRule tells whether a base name names a template file: one or
// more of a-z and 0-9, then any number of "_" + the OS word, then ".html",
// nothing else, letter case counting.
class TemplateNameRule {
 public:
  explicit TemplateNameRule(std::string os_word) : os_word_(std::move(os_word)) {}
  bool Matches(std::string_view base) const;

 private:
  std::string os_word_;
};

// kMaxTemplateFileSize bounds the size of one template file.
inline constexpr size_t kMaxTemplateFileSize = 1 << 20;

}  // namespace tavrelin::server
