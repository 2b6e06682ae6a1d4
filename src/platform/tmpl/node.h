// The parse tree of a template. Each node knows its byte offset in the file
// it came from and can write itself back in source form, which execution
// errors quote ("<{{template \"nope\"}}>").
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/tmpl/value.h"

namespace tavrelin::tmpl {

struct Builtin;
struct Tree;

enum class NodeType {
  kText,
  kComment,
  kList,
  kAction,
  kPipe,
  kCommand,
  kIdentifier,
  kVariable,
  kDot,
  kNil,
  kField,
  kChain,
  kBool,
  kNumber,
  kString,
  kIf,
  kWith,
  kTemplate,
  kBreak,
  kContinue,
  kElse,  // parser-internal: ends a list
  kEnd,   // parser-internal: ends a list
};

struct Node {
  Node(NodeType t, size_t p) : type(t), pos(p) {}
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // WriteTo appends the node in source form.
  virtual void WriteTo(std::string& out) const = 0;
  std::string String() const {
    std::string s;
    WriteTo(s);
    return s;
  }

  const NodeType type;
  const size_t pos;
};

using NodePtr = std::unique_ptr<Node>;

struct TextNode : Node {
  TextNode(size_t p, std::string t) : Node(NodeType::kText, p), text(std::move(t)) {}
  void WriteTo(std::string& out) const override { out += text; }
  std::string text;
};

struct CommentNode : Node {
  CommentNode(size_t p, std::string t) : Node(NodeType::kComment, p), text(std::move(t)) {}
  void WriteTo(std::string& out) const override { out += "{{" + text + "}}"; }
  std::string text;
};

struct ListNode : Node {
  explicit ListNode(size_t p) : Node(NodeType::kList, p) {}
  void WriteTo(std::string& out) const override {
    for (const auto& n : nodes) n->WriteTo(out);
  }
  std::vector<NodePtr> nodes;
};

// IdentifierNode names a function; the parser resolves it to `builtin`.
struct IdentifierNode : Node {
  IdentifierNode(size_t p, std::string i, const Builtin* b)
      : Node(NodeType::kIdentifier, p), ident(std::move(i)), builtin(b) {}
  void WriteTo(std::string& out) const override { out += ident; }
  std::string ident;
  const Builtin* builtin;
};

// VariableNode is "$x" or "$x.Field.Field": ident[0] is the variable.
struct VariableNode : Node {
  VariableNode(size_t p, std::vector<std::string> i)
      : Node(NodeType::kVariable, p), ident(std::move(i)) {}
  void WriteTo(std::string& out) const override {
    for (size_t k = 0; k < ident.size(); ++k) {
      if (k > 0) out += '.';
      out += ident[k];
    }
  }
  std::vector<std::string> ident;
};

struct DotNode : Node {
  explicit DotNode(size_t p) : Node(NodeType::kDot, p) {}
  void WriteTo(std::string& out) const override { out += '.'; }
};

struct NilNode : Node {
  explicit NilNode(size_t p) : Node(NodeType::kNil, p) {}
  void WriteTo(std::string& out) const override { out += "nil"; }
};

// FieldNode is ".A.B": the fields of dot.
struct FieldNode : Node {
  FieldNode(size_t p, std::vector<std::string> i)
      : Node(NodeType::kField, p), ident(std::move(i)) {}
  void WriteTo(std::string& out) const override {
    for (const auto& f : ident) out += "." + f;
  }
  std::vector<std::string> ident;
};

// ChainNode is a term followed by fields, such as "(x).A.B".
struct ChainNode : Node {
  ChainNode(size_t p, NodePtr n) : Node(NodeType::kChain, p), node(std::move(n)) {}
  void WriteTo(std::string& out) const override;
  NodePtr node;
  std::vector<std::string> field;
};

struct BoolNode : Node {
  BoolNode(size_t p, bool v) : Node(NodeType::kBool, p), value(v) {}
  void WriteTo(std::string& out) const override { out += value ? "true" : "false"; }
  bool value;
};

// NumberNode holds a numeric or character constant: an int when it is
// integral and written without a decimal point or exponent (or as a
// character), a float otherwise. `overflow` marks an integer beyond int64.
struct NumberNode : Node {
  NumberNode(size_t p, std::string t) : Node(NodeType::kNumber, p), text(std::move(t)) {}
  void WriteTo(std::string& out) const override { out += text; }
  std::string text;
  Value value;
  bool overflow = false;
};

struct StringNode : Node {
  StringNode(size_t p, std::string q, std::string t)
      : Node(NodeType::kString, p), quoted(std::move(q)), text(std::move(t)) {}
  void WriteTo(std::string& out) const override { out += quoted; }
  std::string quoted;  // as written, with its quotes
  std::string text;    // the value
};

struct CommandNode;

// PipeNode is "$x := a | b c": declarations (or an assignment) and commands.
struct PipeNode : Node {
  PipeNode(size_t p, int l) : Node(NodeType::kPipe, p), line(l) {}
  void WriteTo(std::string& out) const override;
  int line;
  bool is_assign = false;
  std::vector<std::unique_ptr<VariableNode>> decl;
  std::vector<std::unique_ptr<CommandNode>> cmds;
};

// CommandNode is one stage of a pipeline: an operand and its arguments.
struct CommandNode : Node {
  explicit CommandNode(size_t p) : Node(NodeType::kCommand, p) {}
  void WriteTo(std::string& out) const override {
    for (size_t k = 0; k < args.size(); ++k) {
      if (k > 0) out += ' ';
      if (args[k]->type == NodeType::kPipe) {
        out += '(';
        args[k]->WriteTo(out);
        out += ')';
      } else {
        args[k]->WriteTo(out);
      }
    }
  }
  std::vector<NodePtr> args;
};

inline void PipeNode::WriteTo(std::string& out) const {
  if (!decl.empty()) {
    for (size_t k = 0; k < decl.size(); ++k) {
      if (k > 0) out += ", ";
      decl[k]->WriteTo(out);
    }
    out += is_assign ? " = " : " := ";
  }
  for (size_t k = 0; k < cmds.size(); ++k) {
    if (k > 0) out += " | ";
    cmds[k]->WriteTo(out);
  }
}

inline void ChainNode::WriteTo(std::string& out) const {
  if (node->type == NodeType::kPipe) {
    out += '(';
    node->WriteTo(out);
    out += ')';
  } else {
    node->WriteTo(out);
  }
  for (const auto& f : field) out += "." + f;
}

struct ActionNode : Node {
  ActionNode(size_t p, int l, std::unique_ptr<PipeNode> pp)
      : Node(NodeType::kAction, p), line(l), pipe(std::move(pp)) {}
  void WriteTo(std::string& out) const override {
    out += "{{";
    pipe->WriteTo(out);
    out += "}}";
  }
  int line;
  std::unique_ptr<PipeNode> pipe;
};

// BranchNode is {{if}} or {{with}}: a pipeline, its list and an else list.
struct BranchNode : Node {
  BranchNode(NodeType t, size_t p, int l) : Node(t, p), line(l) {}
  void WriteTo(std::string& out) const override {
    out += type == NodeType::kIf ? "{{if " : "{{with ";
    pipe->WriteTo(out);
    out += "}}";
    list->WriteTo(out);
    if (else_list) {
      out += "{{else}}";
      else_list->WriteTo(out);
    }
    out += "{{end}}";
  }
  int line;
  std::unique_ptr<PipeNode> pipe;
  std::unique_ptr<ListNode> list;
  std::unique_ptr<ListNode> else_list;  // may be null
};

// TemplateNode is {{template "name" pipeline}}; the pipeline may be null.
// `target` is the template of that name in the set the node belongs to, bound
// once the set is complete (null: the set has none).
struct TemplateNode : Node {
  TemplateNode(size_t p, int l, std::string n, std::unique_ptr<PipeNode> pp)
      : Node(NodeType::kTemplate, p), line(l), name(std::move(n)), pipe(std::move(pp)) {}
  void WriteTo(std::string& out) const override;
  int line;
  std::string name;
  std::unique_ptr<PipeNode> pipe;
  const Tree* target = nullptr;
};

// SimpleNode covers {{break}}, {{continue}}, {{else}} and {{end}}.
struct SimpleNode : Node {
  SimpleNode(NodeType t, size_t p, int l) : Node(t, p), line(l) {}
  void WriteTo(std::string& out) const override {
    switch (type) {
      case NodeType::kBreak:
        out += "{{break}}";
        break;
      case NodeType::kContinue:
        out += "{{continue}}";
        break;
      case NodeType::kElse:
        out += "{{else}}";
        break;
      default:
        out += "{{end}}";
        break;
    }
  }
  int line;
};

// Tree is one named template: its body and the file text it came from
// (positions in the nodes are offsets into that text).
struct Tree {
  std::string name;
  std::string parse_name;  // the template name of the file, for messages
  std::shared_ptr<const std::string> text;
  std::unique_ptr<ListNode> root;
};

// IsEmptyTree tells whether a body holds nothing but white space and comments.
bool IsEmptyTree(const Node* n);

}  // namespace tavrelin::tmpl
