// Parsing of one template file into its trees: the file's own template and
// every template it defines with define or block.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/tmpl/node.h"

namespace tavrelin::tmpl {

using TreeMap = std::map<std::string, std::unique_ptr<Tree>, std::less<>>;

// kMaxParseDepth bounds the nesting of parentheses and control structures.
inline constexpr int kMaxParseDepth = 100;

// ParseFile parses `text` as the template `name` and fills `trees` with it
// and the templates it defines. Errors read like
// `template: index.html:12: unexpected "}" in operand`.
Error ParseFile(const std::string& name, std::shared_ptr<const std::string> text, TreeMap* trees);

}  // namespace tavrelin::tmpl
