// The file-system side of loading the template set: the template-name rule,
// base names, a directory walk in byte-wise name order and whole-file
// reading. std::filesystem serves both systems, with links told apart by
// template_files_os.h; error texts name the path ("lstat static/template: No
// such file or directory").
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"

namespace tavrelin::server {

// TemplateNameRule tells whether a base name names a template file: one or
// more of a-z and 0-9, then any number of "_" + the OS word, then ".html",
// nothing else, letter case counting.
class TemplateNameRule {
 public:
  explicit TemplateNameRule(std::string osWord) : osWord_(std::move(osWord)) {}
  bool Matches(std::string_view base) const;

 private:
  std::string osWord_;
};

// BaseName is the last element of `path`: the text after its last "/" or "\".
std::string_view BaseName(std::string_view path);

// WalkEntry is what the walk tells the step about a visited entry. Symbolic
// links are not directories here, whatever they point to.
struct WalkEntry {
  std::string name;
  bool isDir = false;
};

// WalkFunc is the walk step: the entry's full path, the entry (null when the
// root itself could not be examined) and the error the walk met there.
using WalkFunc =
    std::function<Error(const std::string& path, const WalkEntry* entry, const Error& err)>;

// WalkDir visits `root` and everything below it depth first, each directory
// before its contents, the entries of a directory in byte-wise name order,
// never descending through symbolic links. A directory whose listing fails
// is handed to the step a second time, with the error. The walk stops at the
// first error the step returns and returns it.
Error WalkDir(const std::string& root, const WalkFunc& fn);

// kMaxTemplateFileSize bounds what ReadWholeFile accepts.
inline constexpr size_t kMaxTemplateFileSize = 1 << 20;

// ReadWholeFile reads the file at `path` (at most kMaxTemplateFileSize bytes).
std::pair<std::string, Error> ReadWholeFile(const std::string& path);

}  // namespace tavrelin::server
