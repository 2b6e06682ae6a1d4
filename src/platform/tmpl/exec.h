// Execution of one template tree of a set into a writer.
#pragma once

#include "platform/error.h"
#include "platform/tmpl/node.h"
#include "platform/tmpl/value.h"
#include "platform/tmpl/writer.h"

namespace tavrelin::tmpl {

class Set;

// kStackBudget bounds the stack that one execution may use, as a backstop
// to kMaxTemplateDepth for deeply nested bodies; the handler that executes
// a page has 1 MiB of stack in all (see platform/http/handler.h).
inline constexpr size_t kStackBudget = 512 * 1024;

// ExecuteTree runs `tree` of `set` with dot `data` (null: missing).
Error ExecuteTree(const Set& set, const Tree& tree, Writer& w, const Value* data);

}  // namespace tavrelin::tmpl
