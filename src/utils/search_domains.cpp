// ParseResolvConfDomains and SplitSuffixList: the texts that hold search domains.
#include "utils/search_domains.h"

#include <algorithm>

#include "platform/strings/ascii.h"

namespace tavrelin::utils {
namespace {

// AddDomain appends `name` lower case and without its trailing dot, unless
// nothing is left or it is there already.
void AddDomain(std::vector<std::string>* domains, std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.empty()) return;
  std::string lower = strings::Lower(name);
  if (std::find(domains->begin(), domains->end(), lower) == domains->end()) {
    domains->push_back(std::move(lower));
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// AddWords adds each word of `rest` separated by the bytes `IsSeparator`
// tells, up to a comment.
template <typename Separator>
void AddWords(std::vector<std::string>* domains, std::string_view rest, Separator is_separator) {
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && is_separator(rest[i])) ++i;
    size_t start = i;
    while (i < rest.size() && !is_separator(rest[i])) ++i;
    std::string_view word = rest.substr(start, i - start);
    if (!word.empty() && (word.front() == '#' || word.front() == ';')) return;
    AddDomain(domains, word);
  }
}

}  // namespace

std::vector<std::string> ParseResolvConfDomains(std::string_view text) {
  std::vector<std::string> domains;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    for (std::string_view keyword : {"search", "domain"}) {
      if (line.substr(0, keyword.size()) == keyword && line.size() > keyword.size() &&
          IsBlank(line[keyword.size()])) {
        AddWords(&domains, line.substr(keyword.size()), IsBlank);
      }
    }
  }
  return domains;
}

std::vector<std::string> SplitSuffixList(std::string_view list) {
  std::vector<std::string> domains;
  AddWords(&domains, list, [](char c) { return c == ',' || IsBlank(c) || c == '\n'; });
  return domains;
}

}  // namespace tavrelin::utils
