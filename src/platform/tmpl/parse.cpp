// The parser: items from the lexer to trees (see parse.h). It reads with up
// to three items of look-ahead and keeps the list of variables in scope so
// that an undefined variable is reported where it is used.
#include "platform/tmpl/parse.h"

#include <cstring>

#include "platform/strings/quote.h"
#include "platform/tmpl/format.h"
#include "platform/tmpl/funcs.h"
#include "platform/tmpl/lexer.h"
#include "platform/tmpl/literal.h"

namespace tavrelin::tmpl {
namespace {

// Failure carries a parse error out of the recursive descent.
struct Failure {
  std::string text;
};

class Parser {
 public:
  Parser(const std::string& name, std::shared_ptr<const std::string> text, TreeMap* trees)
      : name_(name), text_(std::move(text)), lex_(*text_), trees_(trees) {}

  void Parse() {
    auto tree = NewTree(name_);
    tree->root = std::make_unique<ListNode>(Peek().pos);
    while (Peek().type != ItemType::kEOF) {
      if (Peek().type == ItemType::kLeftDelim) {
        Item delim = Next();
        if (NextNonSpace().type == ItemType::kDefine) {
          ParseDefinition();
          continue;
        }
        Backup2(delim);
      }
      NodePtr n = TextOrAction();
      if (n->type == NodeType::kEnd || n->type == NodeType::kElse) {
        Errorf("unexpected " + n->String());
      }
      tree->root->nodes.push_back(std::move(n));
    }
    Add(std::move(tree));
  }

 private:
  [[noreturn]] void Errorf(const std::string& msg) {
    throw Failure{"template: " + name_ + ":" + std::to_string(token_[0].line) + ": " + msg};
  }

  Item Next() {
    if (peek_count_ > 0) {
      --peek_count_;
    } else {
      token_[0] = lex_.Next();
    }
    return token_[peek_count_];
  }
  void Backup() { ++peek_count_; }
  void Backup2(Item t1) {
    token_[1] = std::move(t1);
    peek_count_ = 2;
  }
  void Backup3(Item t2, Item t1) {
    token_[1] = std::move(t1);
    token_[2] = std::move(t2);
    peek_count_ = 3;
  }
  const Item& Peek() {
    if (peek_count_ > 0) return token_[peek_count_ - 1];
    peek_count_ = 1;
    token_[0] = lex_.Next();
    return token_[0];
  }
  Item NextNonSpace() {
    Item t;
    do {
      t = Next();
    } while (t.type == ItemType::kSpace);
    return t;
  }
  Item PeekNonSpace() {
    Item t = NextNonSpace();
    Backup();
    return t;
  }
  Item Expect(ItemType type, const std::string& context) {
    Item t = NextNonSpace();
    if (t.type != type) Unexpected(t, context);
    return t;
  }
  [[noreturn]] void Unexpected(const Item& t, const std::string& context) {
    if (t.type == ItemType::kError) {
      std::string extra;
      if (action_line_ != 0 && action_line_ != t.line) {
        extra = " in action started at " + name_ + ":" + std::to_string(action_line_);
        if (t.err.ends_with(" action")) extra = extra.substr(std::strlen(" in action"));
      }
      Errorf(t.err + extra);
    }
    Errorf("unexpected " + t.String() + " in " + context);
  }

  std::unique_ptr<Tree> NewTree(std::string name) {
    auto t = std::make_unique<Tree>();
    t->name = std::move(name);
    t->parse_name = name_;
    t->text = text_;
    return t;
  }

  // Add files a finished tree; a second non-empty definition of one name in
  // one file is an error, an empty one leaves the first in place.
  void Add(std::unique_ptr<Tree> t) {
    auto it = trees_->find(t->name);
    if (it == trees_->end() || IsEmptyTree(it->second->root.get())) {
      (*trees_)[t->name] = std::move(t);
      return;
    }
    if (!IsEmptyTree(t->root.get())) {
      Errorf("template: multiple definition of template " + strings::Quote(t->name));
    }
  }

  void Enter() {
    if (++depth_ > kMaxParseDepth) Errorf("max expression depth exceeded");
  }
  void Leave() { --depth_; }

  std::string ParseTemplateName(const Item& t, const std::string& context) {
    if (t.type != ItemType::kString && t.type != ItemType::kRawString) Unexpected(t, context);
    std::string s;
    if (!Unquote(t.val, &s)) Errorf("invalid syntax");
    return s;
  }

  void ParseDefinition() {
    const std::string context = "define clause";
    Item t = NextNonSpace();
    std::string name = ParseTemplateName(t, context);
    Expect(ItemType::kRightDelim, context);
    ParseBody(name, context);
  }

  // ParseBody parses the body of a define or block clause, up to its
  // {{end}}, as the template `name` and adds it to the set. The body starts
  // with "$" as its only variable.
  void ParseBody(const std::string& name, const std::string& context) {
    std::vector<std::string> saved = std::move(vars_);
    vars_ = {"$"};
    auto tree = NewTree(name);
    NodePtr end;
    tree->root = ItemList(&end);
    if (end->type != NodeType::kEnd) Errorf("unexpected " + end->String() + " in " + context);
    Add(std::move(tree));
    vars_ = std::move(saved);
  }

  std::unique_ptr<ListNode> ItemList(NodePtr* next) {
    auto list = std::make_unique<ListNode>(PeekNonSpace().pos);
    while (PeekNonSpace().type != ItemType::kEOF) {
      NodePtr n = TextOrAction();
      if (n->type == NodeType::kEnd || n->type == NodeType::kElse) {
        *next = std::move(n);
        return list;
      }
      list->nodes.push_back(std::move(n));
    }
    Errorf("unexpected EOF");
  }

  NodePtr TextOrAction() {
    Item t = NextNonSpace();
    switch (t.type) {
      case ItemType::kText:
        return std::make_unique<TextNode>(t.pos, std::string(t.val));
      case ItemType::kLeftDelim: {
        action_line_ = t.line;
        NodePtr n = Action();
        action_line_ = 0;
        return n;
      }
      default:
        Unexpected(t, "input");
    }
  }

  NodePtr Action() {
    Item t = NextNonSpace();
    switch (t.type) {
      case ItemType::kBlock:
        return BlockControl();
      case ItemType::kBreak:
      case ItemType::kContinue: {
        std::string word = t.type == ItemType::kBreak ? "{{break}}" : "{{continue}}";
        Item n = NextNonSpace();
        if (n.type != ItemType::kRightDelim) Unexpected(n, word);
        Errorf(word + " outside {{range}}");
      }
      case ItemType::kElse:
        return ElseControl();
      case ItemType::kEnd:
        return std::make_unique<SimpleNode>(NodeType::kEnd,
                                            Expect(ItemType::kRightDelim, "end").pos, t.line);
      case ItemType::kIf:
        return Control(NodeType::kIf);
      case ItemType::kRange:
        Errorf("{{range}} is not supported");
      case ItemType::kTemplate:
        return TemplateControl();
      case ItemType::kWith:
        return Control(NodeType::kWith);
      default:
        break;
    }
    Backup();
    Item p = Peek();
    return std::make_unique<ActionNode>(p.pos, p.line, Pipeline("command", ItemType::kRightDelim));
  }

  // Control parses the rest of {{if}} or {{with}}. "{{else if x}}" and
  // "{{else with x}}" read as "{{else}}{{if x}}...{{end}}" whose {{end}} is
  // shared with the outer one.
  NodePtr Control(NodeType type) {
    const std::string context = type == NodeType::kIf ? "if" : "with";
    Enter();
    size_t saved = vars_.size();
    auto pipe = Pipeline(context, ItemType::kRightDelim);
    auto node = std::make_unique<BranchNode>(type, pipe->pos, pipe->line);
    node->pipe = std::move(pipe);
    NodePtr next;
    node->list = ItemList(&next);
    if (next->type == NodeType::kElse) {
      ItemType chained = type == NodeType::kIf ? ItemType::kIf : ItemType::kWith;
      if (Peek().type == chained) {
        Next();
        node->else_list = std::make_unique<ListNode>(next->pos);
        node->else_list->nodes.push_back(Control(type));
      } else {
        node->else_list = ItemList(&next);
        if (next->type != NodeType::kEnd) Errorf("expected end; found " + next->String());
      }
    }
    vars_.resize(saved);
    Leave();
    return node;
  }

  NodePtr ElseControl() {
    Item p = PeekNonSpace();
    if (p.type == ItemType::kIf || p.type == ItemType::kWith) {
      return std::make_unique<SimpleNode>(NodeType::kElse, p.pos, p.line);
    }
    Item t = Expect(ItemType::kRightDelim, "else");
    return std::make_unique<SimpleNode>(NodeType::kElse, t.pos, t.line);
  }

  NodePtr TemplateControl() {
    const std::string context = "template clause";
    Item t = NextNonSpace();
    std::string name = ParseTemplateName(t, context);
    std::unique_ptr<PipeNode> pipe;
    if (NextNonSpace().type != ItemType::kRightDelim) {
      Backup();
      pipe = Pipeline(context, ItemType::kRightDelim);
    }
    return std::make_unique<TemplateNode>(t.pos, t.line, std::move(name), std::move(pipe));
  }

  NodePtr BlockControl() {
    const std::string context = "block clause";
    Enter();
    Item t = NextNonSpace();
    std::string name = ParseTemplateName(t, context);
    auto pipe = Pipeline(context, ItemType::kRightDelim);
    ParseBody(name, context);
    Leave();
    return std::make_unique<TemplateNode>(t.pos, t.line, std::move(name), std::move(pipe));
  }

  std::unique_ptr<PipeNode> Pipeline(const std::string& context, ItemType end) {
    Item first = PeekNonSpace();
    auto pipe = std::make_unique<PipeNode>(first.pos, first.line);
    Item v = PeekNonSpace();
    if (v.type == ItemType::kVariable) {
      Next();
      Item after = Peek();
      Item next = PeekNonSpace();
      if (next.type == ItemType::kAssign || next.type == ItemType::kDeclare) {
        pipe->is_assign = next.type == ItemType::kAssign;
        NextNonSpace();
        pipe->decl.push_back(
            std::make_unique<VariableNode>(v.pos, std::vector<std::string>{std::string(v.val)}));
        vars_.emplace_back(v.val);
      } else if (next.type == ItemType::kChar && next.val == ",") {
        NextNonSpace();
        Errorf("too many declarations in " + context);
      } else if (after.type == ItemType::kSpace) {
        Backup3(v, after);
      } else {
        Backup2(v);
      }
    }
    for (;;) {
      Item t = NextNonSpace();
      if (t.type == end) {
        CheckPipeline(*pipe, context);
        return pipe;
      }
      switch (t.type) {
        case ItemType::kBool:
        case ItemType::kCharConstant:
        case ItemType::kDot:
        case ItemType::kField:
        case ItemType::kIdentifier:
        case ItemType::kNumber:
        case ItemType::kNil:
        case ItemType::kRawString:
        case ItemType::kString:
        case ItemType::kVariable:
        case ItemType::kLeftParen:
          Backup();
          pipe->cmds.push_back(Command());
          break;
        default:
          Unexpected(t, context);
      }
    }
  }

  void CheckPipeline(const PipeNode& pipe, const std::string& context) {
    if (pipe.cmds.empty()) Errorf("missing value for " + context);
    for (size_t i = 1; i < pipe.cmds.size(); ++i) {
      switch (pipe.cmds[i]->args[0]->type) {
        case NodeType::kBool:
        case NodeType::kDot:
        case NodeType::kNil:
        case NodeType::kNumber:
        case NodeType::kString:
          Errorf("non executable command in pipeline stage " + std::to_string(i + 1));
        default:
          break;
      }
    }
  }

  std::unique_ptr<CommandNode> Command() {
    auto cmd = std::make_unique<CommandNode>(PeekNonSpace().pos);
    for (;;) {
      PeekNonSpace();
      NodePtr operand = Operand();
      if (operand) cmd->args.push_back(std::move(operand));
      Item t = Next();
      if (t.type == ItemType::kSpace) continue;
      if (t.type == ItemType::kRightDelim || t.type == ItemType::kRightParen) {
        Backup();
      } else if (t.type == ItemType::kPipe) {
        ItemType n = PeekNonSpace().type;
        if (n == ItemType::kRightDelim || n == ItemType::kRightParen) Errorf("missing command");
      } else {
        Unexpected(t, "operand");
      }
      break;
    }
    if (cmd->args.empty()) Errorf("empty command");
    return cmd;
  }

  static std::vector<std::string> SplitFields(std::string_view s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
      size_t dot = s.find('.', start);
      out.emplace_back(s.substr(start, dot - start));
      if (dot == std::string_view::npos) return out;
      start = dot + 1;
    }
  }

  NodePtr Operand() {
    NodePtr node = Term();
    if (!node) return nullptr;
    if (Peek().type != ItemType::kField) return node;
    size_t pos = Peek().pos;
    std::vector<std::string> fields;
    while (Peek().type == ItemType::kField) fields.emplace_back(Next().val.substr(1));
    switch (node->type) {
      case NodeType::kField: {
        auto* f = static_cast<FieldNode*>(node.get());
        std::vector<std::string> ident = f->ident;
        ident.insert(ident.end(), fields.begin(), fields.end());
        return std::make_unique<FieldNode>(pos, std::move(ident));
      }
      case NodeType::kVariable: {
        auto* v = static_cast<VariableNode*>(node.get());
        std::vector<std::string> ident = v->ident;
        ident.insert(ident.end(), fields.begin(), fields.end());
        return std::make_unique<VariableNode>(pos, std::move(ident));
      }
      case NodeType::kBool:
      case NodeType::kString:
      case NodeType::kNumber:
      case NodeType::kNil:
      case NodeType::kDot:
        Errorf("unexpected . after term " + strings::Quote(node->String()));
      default: {
        auto chain = std::make_unique<ChainNode>(pos, std::move(node));
        chain->field = std::move(fields);
        return chain;
      }
    }
  }

  NodePtr Term() {
    Item t = NextNonSpace();
    switch (t.type) {
      case ItemType::kIdentifier: {
        const Builtin* b = FindBuiltin(t.val);
        if (!b) Errorf("function " + strings::Quote(t.val) + " not defined");
        return std::make_unique<IdentifierNode>(t.pos, std::string(t.val), b);
      }
      case ItemType::kDot:
        return std::make_unique<DotNode>(t.pos);
      case ItemType::kNil:
        return std::make_unique<NilNode>(t.pos);
      case ItemType::kVariable: {
        auto v = std::make_unique<VariableNode>(t.pos, SplitFields(t.val));
        bool known = false;
        for (const auto& name : vars_) known = known || name == v->ident[0];
        if (!known) Errorf("undefined variable " + strings::Quote(v->ident[0]));
        return v;
      }
      case ItemType::kField:
        return std::make_unique<FieldNode>(t.pos, SplitFields(t.val.substr(1)));
      case ItemType::kBool:
        return std::make_unique<BoolNode>(t.pos, t.val == "true");
      case ItemType::kCharConstant:
      case ItemType::kNumber:
        return NewNumber(t);
      case ItemType::kLeftParen: {
        Enter();
        auto p = Pipeline("parenthesized pipeline", ItemType::kRightParen);
        Leave();
        return p;
      }
      case ItemType::kString:
      case ItemType::kRawString: {
        std::string s;
        if (!Unquote(t.val, &s)) Errorf("invalid syntax");
        return std::make_unique<StringNode>(t.pos, std::string(t.val), std::move(s));
      }
      default:
        Backup();
        return nullptr;
    }
  }

  NodePtr NewNumber(const Item& t) {
    std::string text(t.val);
    auto n = std::make_unique<NumberNode>(t.pos, text);
    if (t.type == ItemType::kCharConstant) {
      std::string tmp;
      int64_t rune = 0;
      size_t i = 1;
      if (text.size() < 2 || !UnquoteChar(text, &i, '\'', &tmp, &rune)) Errorf("invalid syntax");
      if (text.substr(i) != "'") Errorf("malformed character constant: " + text);
      n->value = Value(rune);
      return n;
    }
    if (!text.empty() && text.back() == 'i') {
      Errorf("complex numbers are not supported: " + strings::Quote(text));
    }
    bool neg = text[0] == '-';
    std::string_view body = text;
    if (text[0] == '-' || text[0] == '+') body.remove_prefix(1);
    uint64_t mag = 0;
    bool is_int = false, is_uint = false;
    int64_t i64 = 0;
    if (ParseUnsigned(body, &mag)) {
      if (text[0] != '-' && text[0] != '+') is_uint = true;
      if (neg && mag <= static_cast<uint64_t>(INT64_MAX) + 1) {
        is_int = true;
        i64 = static_cast<int64_t>(0 - mag);
      } else if (!neg && mag <= static_cast<uint64_t>(INT64_MAX)) {
        is_int = true;
        i64 = static_cast<int64_t>(mag);
      }
    }
    bool float_form = text.find_first_of(".eEpP") != std::string::npos;
    bool hex_int = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
                   text.find_first_of("pP") == std::string::npos;
    if (is_int || is_uint) {
      if (is_int) {
        n->value = Value(i64);
      } else {
        n->overflow = true;
      }
      if (float_form && !hex_int)
        n->value = Value(is_int ? static_cast<double>(i64) : static_cast<double>(mag));
      if (float_form && !hex_int) n->overflow = false;
      return n;
    }
    double f;
    if (!ParseFloatText(text, &f)) Errorf("illegal number syntax: " + strings::Quote(text));
    if (!float_form) Errorf("integer overflow: " + strings::Quote(text));
    n->value = Value(f);
    return n;
  }

  std::string name_;
  std::shared_ptr<const std::string> text_;
  Lexer lex_;
  TreeMap* trees_;
  Item token_[3];
  int peek_count_ = 0;
  std::vector<std::string> vars_{"$"};
  int action_line_ = 0;
  int depth_ = 0;
};

}  // namespace

Error ParseFile(const std::string& name, std::shared_ptr<const std::string> text, TreeMap* trees) {
  try {
    Parser p(name, std::move(text), trees);
    p.Parse();
  } catch (const Failure& f) {
    return Error(f.text);
  }
  return Error();
}

}  // namespace tavrelin::tmpl
