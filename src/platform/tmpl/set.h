// Set: the named templates parsed from a list of files. Its entry is the
// template of the first file; templates of one set call each other by name.
// A set never changes once built and may be executed by many threads at
// once, so it is handed around as std::shared_ptr<const Set>.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/tmpl/node.h"
#include "platform/tmpl/value.h"
#include "platform/tmpl/writer.h"

namespace tavrelin::tmpl {

// kMaxTemplateDepth bounds nested template calls during one execution.
inline constexpr int kMaxTemplateDepth = 100;

class Set {
 public:
  // entry names the template that Execute runs.
  const std::string& entry() const { return entry_; }
  // Names lists every template of the set, in name order.
  std::vector<std::string> Names() const;
  // Lookup returns the template named `name`, or null.
  const Tree* Lookup(std::string_view name) const;

  // Execute runs the entry template with `data` as dot (null: no data),
  // writing into `w` as it goes. Errors read like `template: index.html:3:11:
  // executing "index.html" at <{{template "nope"}}>: template "nope" not
  // defined`; a failure of `w` is returned unchanged.
  Error Execute(Writer& w, const Value* data) const;
  // ExecuteTemplate runs the template named `name` instead.
  Error ExecuteTemplate(Writer& w, std::string_view name, const Value* data) const;

 private:
  friend class SetBuilder;
  std::string entry_;
  // The trees change only while the builder binds their template calls.
  std::map<std::string, std::shared_ptr<Tree>, std::less<>> trees_;
};

// SetBuilder parses files into a new set, one at a time.
class SetBuilder {
 public:
  SetBuilder();
  // Add parses the file `text` as the template `name` (a file's base name).
  // The first file names the set's entry. Each template the file holds (its
  // own and those it defines) replaces an earlier one of that name, unless
  // it is empty (white space and comments only) and the earlier one is not;
  // so a later file with the entry's name is parsed into the entry template.
  // Within one file a name may be defined non-empty only once.
  Error Add(const std::string& name, std::string text);
  // Finish binds every template call to the template it names and hands out
  // the set; null when no file was added.
  std::shared_ptr<const Set> Finish();

 private:
  std::shared_ptr<Set> set_;
  bool any_ = false;
};

// ParseSet builds a set from (name, text) pairs in order: the first error
// stops it, and then there is no set.
std::pair<std::shared_ptr<const Set>, Error> ParseSet(
    const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace tavrelin::tmpl
