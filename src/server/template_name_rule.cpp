// The template-name rule (see template_name_rule.h).
#include "server/template_name_rule.h"

#include <algorithm>

namespace tavrelin::server {

bool TemplateNameRule::Matches(std::string_view base) const {
  constexpr std::string_view kExt = ".html";
  if (!base.ends_with(kExt)) return false;
  base.remove_suffix(kExt.size());
  std::string suffix = "_" + os_word_;
  while (base.ends_with(suffix)) base.remove_suffix(suffix.size());
  if (base.empty()) return false;
  return std::all_of(base.begin(), base.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

}  // namespace tavrelin::server
