// The parse tree's code (see node.h): writing a template node back in
// source form and the emptiness test for bodies.
#include <cstring>

#include "platform/strings/quote.h"
#include "platform/tmpl/node.h"

namespace tavrelin::tmpl {

void TemplateNode::WriteTo(std::string& out) const {
  out += "{{template " + strings::Quote(name);
  if (pipe) {
    out += ' ';
    pipe->WriteTo(out);
  }
  out += "}}";
}

bool IsEmptyTree(const Node* n) {
  if (n == nullptr) return true;
  switch (n->type) {
    case NodeType::kComment:
      return true;
    case NodeType::kList:
      for (const auto& c : static_cast<const ListNode*>(n)->nodes) {
        if (!IsEmptyTree(c.get())) return false;
      }
      return true;
    case NodeType::kText:
      for (char c : static_cast<const TextNode*>(n)->text) {
        if (!std::strchr(" \t\n\v\f\r", c)) return false;
      }
      return true;
    default:
      return false;
  }
}

}  // namespace tavrelin::tmpl
