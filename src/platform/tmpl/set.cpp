// Set and SetBuilder (see set.h).
#include "platform/tmpl/set.h"

#include "platform/strings/quote.h"
#include "platform/tmpl/exec.h"
#include "platform/tmpl/parse.h"

namespace tavrelin::tmpl {

std::vector<std::string> Set::Names() const {
  std::vector<std::string> out;
  for (const auto& [name, tree] : trees_) out.push_back(name);
  return out;
}

const Tree* Set::Lookup(std::string_view name) const {
  auto it = trees_.find(name);
  return it == trees_.end() ? nullptr : it->second.get();
}

Error Set::Execute(Writer& w, const Value* data) const { return ExecuteTemplate(w, entry_, data); }

Error Set::ExecuteTemplate(Writer& w, std::string_view name, const Value* data) const {
  const Tree* t = Lookup(name);
  if (t == nullptr) {
    return Error("template: no template " + strings::Quote(name) + " associated with template " +
                 strings::Quote(entry_));
  }
  return ExecuteTree(*this, *t, w, data);
}

namespace {

// BindCalls points each template call below `n` at the template of `set`
// that it names, so that execution finds it without a look-up.
void BindCalls(const Set& set, Node* n) {
  switch (n->type) {
    case NodeType::kList:
      for (auto& child : static_cast<ListNode*>(n)->nodes) BindCalls(set, child.get());
      break;
    case NodeType::kIf:
    case NodeType::kWith: {
      auto* b = static_cast<BranchNode*>(n);
      BindCalls(set, b->list.get());
      if (b->else_list) BindCalls(set, b->else_list.get());
      break;
    }
    case NodeType::kTemplate: {
      auto* t = static_cast<TemplateNode*>(n);
      t->target = set.Lookup(t->name);
      break;
    }
    default:
      break;
  }
}

}  // namespace

SetBuilder::SetBuilder() : set_(std::make_shared<Set>()) {}

Error SetBuilder::Add(const std::string& name, std::string text) {
  TreeMap trees;
  Error err = ParseFile(name, std::make_shared<const std::string>(std::move(text)), &trees);
  if (err) return err;
  if (!any_) {
    set_->entry_ = name;
    any_ = true;
  }
  for (auto& [n, tree] : trees) {
    auto it = set_->trees_.find(n);
    if (it != set_->trees_.end() && IsEmptyTree(tree->root.get())) continue;
    set_->trees_[n] = std::shared_ptr<Tree>(std::move(tree));
  }
  return Error();
}

std::shared_ptr<const Set> SetBuilder::Finish() {
  if (!any_) return nullptr;
  for (auto& [name, tree] : set_->trees_) {
    if (tree->root) BindCalls(*set_, tree->root.get());
  }
  std::shared_ptr<const Set> out = std::move(set_);
  set_ = std::make_shared<Set>();
  any_ = false;
  return out;
}

std::pair<std::shared_ptr<const Set>, Error> ParseSet(
    const std::vector<std::pair<std::string, std::string>>& files) {
  SetBuilder b;
  for (const auto& [name, text] : files) {
    Error err = b.Add(name, text);
    if (err) return {nullptr, err};
  }
  return {b.Finish(), Error()};
}

}  // namespace tavrelin::tmpl
