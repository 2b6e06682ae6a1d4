// The executor: walks a tree, evaluates pipelines and writes the output as
// it goes (see exec.h). A failure is carried out of the recursion by an
// internal exception and becomes the returned Error.
#include "platform/tmpl/exec.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/strings/quote.h"
#include "platform/strings/utf8.h"
#include "platform/tmpl/format.h"
#include "platform/tmpl/funcs.h"
#include "platform/tmpl/set.h"

namespace tavrelin::tmpl {
namespace {

using Kind = Value::Kind;

struct ExecFailure {
  std::string text;
};
struct WriteFailure {
  Error err;
};

// ArgKind tells how an argument is checked before a function sees it.
enum class ArgKind {
  kRaw,     // as it is; missing stays missing
  kAny,     // missing becomes nil
  kString,  // must be a string
};

// Args is an argument list as written: args[0] is the function itself.
using Args = std::vector<NodePtr>;
const Args kNoArgs;

// kInlineArgs is how many arguments a function call keeps in its own frame.
constexpr size_t kInlineArgs = 3;

// InlineArgs holds up to kInlineArgs arguments; only those pushed are made,
// and they are let go also when a failure unwinds the call.
class InlineArgs {
 public:
  InlineArgs() = default;
  InlineArgs(const InlineArgs&) = delete;
  InlineArgs& operator=(const InlineArgs&) = delete;
  ~InlineArgs() {
    for (size_t i = 0; i < n_; ++i) data()[i].~Value();
  }
  void Push(Value v) {
    new (raw_ + n_ * sizeof(Value)) Value(std::move(v));
    ++n_;
  }
  size_t size() const { return n_; }
  std::span<const Value> span() { return {data(), n_}; }

 private:
  Value* data() { return std::launder(reinterpret_cast<Value*>(raw_)); }
  alignas(Value) unsigned char raw_[kInlineArgs * sizeof(Value)];
  size_t n_ = 0;
};

class State {
 public:
  State(const Set& set, const Tree& tree, Writer& w)
      : set_(set),
        tree_(&tree),
        w_(w),
        stack_base_(reinterpret_cast<uintptr_t>(__builtin_frame_address(0))) {}

  void Run(const Value& dot) {
    vars_.push_back({"$", dot});
    if (!tree_->root)
      Fail(nullptr, strings::Quote(tree_->name) + " is an incomplete or empty template");
    Walk(dot, tree_->root.get());
  }

 private:
  // Var is one variable in scope; its name lives in the tree.
  struct Var {
    std::string_view name;
    Value value;
  };

  [[noreturn, gnu::noinline]] void Fail(const Node* node, const std::string& msg) {
    if (node == nullptr) throw ExecFailure{"template: " + tree_->name + ": " + msg};
    const std::string& text = *tree_->text;
    size_t pos = node->pos < text.size() ? node->pos : text.size();
    int line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i < pos; ++i) {
      if (text[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    std::string context = node->String();
    size_t cut = 0, runes = 0;
    while (cut < context.size() && runes < 20) {
      char32_t r;
      cut += strings::NextRune(context, cut, &r);
      ++runes;
    }
    if (cut < context.size()) context = context.substr(0, cut) + "...";
    throw ExecFailure{"template: " + tree_->parse_name + ":" + std::to_string(line) + ":" +
                      std::to_string(pos - line_start) + ": executing " +
                      strings::Quote(tree_->name) + " at <" + context + ">: " + msg};
  }

  void CheckStack(const Node* node) {
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    uintptr_t used = here < stack_base_ ? stack_base_ - here : here - stack_base_;
    if (used > kStackBudget) Fail(node, "template nesting too deep");
  }

  void Write(std::string_view s) {
    if (s.empty()) return;
    Error e = w_.Write(s);
    if (e) throw WriteFailure{e};
  }

  // Walk keeps its own frame small: it is on the stack once per nesting
  // level, so the work of each kind of node is done in helpers.
  void Walk(const Value& dot, const Node* node) {
    CheckStack(node);
    switch (node->type) {
      case NodeType::kAction:
        return WalkAction(dot, static_cast<const ActionNode*>(node));
      case NodeType::kComment:
        return;
      case NodeType::kIf:
      case NodeType::kWith:
        return WalkBranch(dot, static_cast<const BranchNode*>(node));
      case NodeType::kList:
        for (const auto& n : static_cast<const ListNode*>(node)->nodes) Walk(dot, n.get());
        return;
      case NodeType::kTemplate:
        return WalkTemplate(dot, static_cast<const TemplateNode*>(node));
      case NodeType::kText:
        return Write(static_cast<const TextNode*>(node)->text);
      default:
        Fail(node, "unknown node: " + node->String());
    }
  }

  [[gnu::noinline]] void WalkAction(const Value& dot, const ActionNode* a) {
    Value v = EvalPipeline(dot, a->pipe.get());
    if (!a->pipe->decl.empty()) return;
    if (v.is(Kind::kString)) return Write(v.AsString());  // as AppendValue would write it
    std::string s;
    AppendValue(s, v);
    Write(s);
  }

  [[gnu::noinline]] void WalkBranch(const Value& dot, const BranchNode* b) {
    size_t mark = vars_.size();
    Value v = EvalPipeline(dot, b->pipe.get());
    if (v.Truth()) {
      Walk(b->type == NodeType::kWith ? v : dot, b->list.get());
    } else if (b->else_list) {
      Walk(dot, b->else_list.get());
    }
    if (vars_.size() > mark) vars_.erase(vars_.begin() + static_cast<ptrdiff_t>(mark), vars_.end());
  }

  [[gnu::noinline]] void WalkTemplate(const Value& dot, const TemplateNode* t) {
    // A call is bound to its template when the set is built; a tree run
    // outside a built set looks the name up.
    const Tree* tree = t->target ? t->target : set_.Lookup(t->name);
    if (tree == nullptr) Fail(t, "template " + strings::Quote(t->name) + " not defined");
    if (depth_ >= kMaxTemplateDepth) {
      Fail(t, "exceeded maximum template depth (" + std::to_string(kMaxTemplateDepth) + ")");
    }
    Value new_dot = t->pipe ? EvalPipeline(dot, t->pipe.get()) : Value::Missing();
    // A called template sees none of the caller's variables: its own begin
    // at var_base_.
    size_t saved_base = var_base_;
    var_base_ = vars_.size();
    const Tree* saved_tree = tree_;
    vars_.push_back({"$", new_dot});
    tree_ = tree;
    ++depth_;
    if (!tree->root)
      Fail(nullptr, strings::Quote(tree->name) + " is an incomplete or empty template");
    Walk(new_dot, tree->root.get());
    --depth_;
    tree_ = saved_tree;
    vars_.erase(vars_.begin() + static_cast<ptrdiff_t>(var_base_), vars_.end());
    var_base_ = saved_base;
  }

  Value EvalPipeline(const Value& dot, const PipeNode* pipe) {
    CheckStack(pipe);
    std::optional<Value> value;
    for (const auto& cmd : pipe->cmds) {
      value = EvalCommand(dot, cmd.get(), value ? &*value : nullptr);
    }
    Value result = value ? *value : Value::Missing();
    for (const auto& v : pipe->decl) {
      if (pipe->is_assign) {
        SetVar(v.get(), v->ident[0], result);
      } else {
        vars_.push_back({v->ident[0], result});
      }
    }
    return result;
  }

  void NotAFunction(const Node* at, const Args& args, const Value* final) {
    if (args.size() > 1 || final) {
      Fail(at, "can't give argument to non-function " + args[0]->String());
    }
  }

  Value EvalCommand(const Value& dot, const CommandNode* cmd, const Value* final) {
    const Node* first = cmd->args[0].get();
    switch (first->type) {
      case NodeType::kField:
        return EvalFieldNode(dot, static_cast<const FieldNode*>(first), cmd->args, final);
      case NodeType::kChain:
        return EvalChainNode(dot, static_cast<const ChainNode*>(first), cmd->args, final);
      case NodeType::kIdentifier:
        return EvalFunction(dot, static_cast<const IdentifierNode*>(first), cmd, cmd->args, final);
      case NodeType::kPipe:
        NotAFunction(cmd, cmd->args, final);
        return EvalPipeline(dot, static_cast<const PipeNode*>(first));
      case NodeType::kVariable:
        return EvalVariableNode(dot, static_cast<const VariableNode*>(first), cmd->args, final);
      default:
        break;
    }
    NotAFunction(first, cmd->args, final);
    switch (first->type) {
      case NodeType::kBool:
        return Value(static_cast<const BoolNode*>(first)->value);
      case NodeType::kDot:
        return dot;
      case NodeType::kNil:
        Fail(first, "nil is not a command");
      case NodeType::kNumber:
        return Constant(static_cast<const NumberNode*>(first));
      case NodeType::kString:
        return Value::Borrowed(static_cast<const StringNode*>(first)->text);
      default:
        Fail(first, "can't evaluate command " + strings::Quote(first->String()));
    }
  }

  Value Constant(const NumberNode* n) {
    if (n->overflow) Fail(n, n->text + " overflows int");
    return n->value;
  }

  Value EvalFieldNode(const Value& dot, const FieldNode* f, const Args& args, const Value* final) {
    return EvalFieldChain(dot, f, f->ident, 0, args, final);
  }

  Value EvalChainNode(const Value& dot, const ChainNode* c, const Args& args, const Value* final) {
    if (c->node->type == NodeType::kNil)
      Fail(c, "indirection through explicit nil in " + c->String());
    Value receiver = EvalArg(dot, ArgKind::kRaw, c->node.get());
    return EvalFieldChain(receiver, c, c->field, 0, args, final);
  }

  Value EvalVariableNode(const Value& dot, const VariableNode* v, const Args& args,
                         const Value* final) {
    (void)dot;
    Value value = VarValue(v, v->ident[0]);
    if (v->ident.size() == 1) {
      NotAFunction(v, args, final);
      return value;
    }
    return EvalFieldChain(value, v, v->ident, 1, args, final);
  }

  // EvalFieldChain looks up fields[from...] in turn, starting at `receiver`;
  // only the last may see the command's arguments.
  Value EvalFieldChain(Value receiver, const Node* node, const std::vector<std::string>& fields,
                       size_t from, const Args& args, const Value* final) {
    for (size_t i = from; i + 1 < fields.size(); ++i) {
      receiver = EvalField(fields[i], node, kNoArgs, nullptr, receiver);
    }
    return EvalField(fields.back(), node, args, final, receiver);
  }

  Value EvalField(const std::string& name, const Node* node, const Args& args, const Value* final,
                  const Value& receiver) {
    if (receiver.IsNilish()) return Value::Missing();
    if (receiver.is(Kind::kMap)) {
      if (args.size() > 1 || final) Fail(node, name + " is not a method but has arguments");
      const auto& m = receiver.AsMap();
      auto it = m.find(name);
      return it == m.end() ? Value::Missing() : it->second;
    }
    Fail(node, "can't evaluate field " + name + " in type " + std::string(receiver.TypeName()));
  }

  Value EvalFunction(const Value& dot, const IdentifierNode* ident, const Node* cmd,
                     const Args& args, const Value* final) {
    const Builtin* b = ident->builtin;
    if (b == nullptr) Fail(ident, strings::Quote(ident->ident) + " is not a defined function");
    size_t nargs = args.empty() ? 0 : args.size() - 1;
    size_t num_in = nargs + (final ? 1 : 0);
    if (b->max_args < 0) {
      if (num_in < static_cast<size_t>(b->min_args)) {
        Fail(ident, "wrong number of args for " + ident->ident + ": want at least " +
                        std::to_string(b->min_args) + " got " + std::to_string(nargs));
      }
    } else if (num_in != static_cast<size_t>(b->min_args)) {
      Fail(ident, "wrong number of args for " + ident->ident + ": want " +
                      std::to_string(b->min_args) + " got " + std::to_string(num_in));
    }
    if (b->call == nullptr) {
      // and, or: evaluate only as far as the outcome is open.
      bool is_or = b->name == "or";
      Value v = Value::Missing();
      for (size_t i = 1; i < args.size(); ++i) {
        v = EvalArg(dot, ArgKind::kRaw, args[i].get());
        if (v.Truth() == is_or) return v;
      }
      if (final) v = *final;
      return v;
    }
    auto kind = [&](size_t i) {
      if (i == 0 && b->string_first) return ArgKind::kString;
      return b->any_args ? ArgKind::kAny : ArgKind::kRaw;
    };
    Value out;
    std::string err;
    bool ok;
    if (num_in <= kInlineArgs) {
      // The usual call: its arguments stay in this frame.
      InlineArgs in;
      for (size_t i = 1; i < args.size(); ++i)
        in.Push(EvalArg(dot, kind(in.size()), args[i].get()));
      if (final) in.Push(Validate(cmd, *final, kind(in.size())));
      ok = b->call(in.span(), &out, &err);
    } else {
      size_t base = args_.size();
      for (size_t i = 1; i < args.size(); ++i) {
        Value v = EvalArg(dot, kind(i - 1), args[i].get());
        args_.push_back(std::move(v));
      }
      if (final) args_.push_back(Validate(cmd, *final, kind(args_.size() - base)));
      ok = b->call(std::span<const Value>(args_.data() + base, args_.size() - base), &out, &err);
      args_.resize(base);
    }
    if (!ok) Fail(cmd, "error calling " + ident->ident + ": " + err);
    return out;
  }

  Value Validate(const Node* at, const Value& v, ArgKind kind) {
    switch (kind) {
      case ArgKind::kRaw:
        return v;
      case ArgKind::kAny:
        return v.is(Kind::kMissing) ? Value() : v;
      case ArgKind::kString:
        if (v.IsNilish()) Fail(at, "invalid value; expected string");
        if (!v.is(Kind::kString)) {
          Fail(at, "wrong type for value; expected string; got " + std::string(v.TypeName()));
        }
        return v;
    }
    return v;
  }

  Value EvalArg(const Value& dot, ArgKind kind, const Node* n) {
    switch (n->type) {
      case NodeType::kDot:
        return Validate(n, dot, kind);
      case NodeType::kNil:
        if (kind == ArgKind::kString) Fail(n, "cannot assign nil to string");
        return kind == ArgKind::kAny ? Value() : Value::Missing();
      case NodeType::kField:
        return Validate(
            n, EvalFieldChain(dot, n, static_cast<const FieldNode*>(n)->ident, 0, kNoArgs, nullptr),
            kind);
      case NodeType::kVariable:
        return Validate(
            n, EvalVariableNode(dot, static_cast<const VariableNode*>(n), kNoArgs, nullptr), kind);
      case NodeType::kPipe:
        return Validate(n, EvalPipeline(dot, static_cast<const PipeNode*>(n)), kind);
      case NodeType::kIdentifier:
        return Validate(
            n, EvalFunction(dot, static_cast<const IdentifierNode*>(n), n, kNoArgs, nullptr), kind);
      case NodeType::kChain:
        return Validate(n, EvalChainNode(dot, static_cast<const ChainNode*>(n), kNoArgs, nullptr),
                        kind);
      default:
        break;
    }
    if (kind == ArgKind::kString) {
      if (n->type != NodeType::kString) Fail(n, "expected string; found " + n->String());
      return Value::Borrowed(static_cast<const StringNode*>(n)->text);
    }
    switch (n->type) {
      case NodeType::kBool:
        return Value(static_cast<const BoolNode*>(n)->value);
      case NodeType::kNumber:
        return Constant(static_cast<const NumberNode*>(n));
      case NodeType::kString:
        return Value::Borrowed(static_cast<const StringNode*>(n)->text);
      default:
        Fail(n, "can't handle " + n->String() + " for arg");
    }
  }

  Value VarValue(const Node* at, const std::string& name) {
    for (size_t i = vars_.size(); i-- > var_base_;) {
      if (vars_[i].name == name) return vars_[i].value;
    }
    Fail(at, "undefined variable: " + name);
  }

  void SetVar(const Node* at, const std::string& name, const Value& v) {
    for (size_t i = vars_.size(); i-- > var_base_;) {
      if (vars_[i].name == name) {
        vars_[i].value = v;
        return;
      }
    }
    Fail(at, "undefined variable: " + name);
  }

  const Set& set_;
  const Tree* tree_;
  Writer& w_;
  std::vector<Var> vars_;
  size_t var_base_ = 0;  // where the running template's variables begin
  // args_ holds the arguments of the function calls under way that have more
  // than kInlineArgs, innermost last, so that calls need no list of their own.
  std::vector<Value> args_;
  int depth_ = 0;
  uintptr_t stack_base_;
};

}  // namespace

Error ExecuteTree(const Set& set, const Tree& tree, Writer& w, const Value* data) {
  try {
    State s(set, tree, w);
    s.Run(data ? *data : Value::Missing());
  } catch (const ExecFailure& f) {
    return Error(f.text);
  } catch (const WriteFailure& f) {
    return f.err;
  }
  return Error();
}

}  // namespace tavrelin::tmpl
