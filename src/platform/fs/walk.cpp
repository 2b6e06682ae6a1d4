// The directory walk (see walk.h).
#include "platform/fs/walk.h"

#include <algorithm>
#include <vector>

#include "platform/fs/path.h"

namespace tavrelin::fs {
namespace {

// JoinEntry puts a directory entry's name after its directory's path.
std::string JoinEntry(const std::string& dir, const std::string& name) {
  std::string out = dir;
  if (!out.empty() && !IsSeparator(out.back())) out.push_back(kSeparator);
  out += name;
  return out;
}

// ListSorted lists a directory's entries sorted by name, byte by byte.
Error ListSorted(Env& env, const std::string& path, std::vector<DirEntry>* out) {
  Entry dir;
  if (OsError err = env.Open(path, &dir)) return Error(err.text);
  if (OsError err = env.ReadDir(dir, out)) return Error(err.text);
  std::sort(out->begin(), out->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return Error();
}

}  // namespace

Error WalkDir(Env& env, const std::string& root, const WalkFunc& fn) {
  DirEntry root_entry{std::string(BaseName(root)), false};
  if (OsError err = env.Lstat(root, &root_entry.is_dir)) return fn(root, nullptr, Error(err.text));

  // The walk keeps its own stack of open listings, so deep trees cost heap,
  // not thread stack.
  struct Level {
    std::string path;
    std::vector<DirEntry> entries;
    size_t next = 0;
  };
  std::vector<Level> stack;
  // visit calls the step for one entry and, for a directory, lists it.
  auto visit = [&](const std::string& path, const DirEntry& entry) -> Error {
    if (Error err = fn(path, &entry, Error())) return err;
    if (!entry.is_dir) return Error();
    Level level{path, {}, 0};
    if (Error err = ListSorted(env, path, &level.entries)) {
      if (Error step_err = fn(path, &entry, err)) return step_err;
    }
    stack.push_back(std::move(level));
    return Error();
  };
  if (Error err = visit(root, root_entry)) return err;
  while (!stack.empty()) {
    Level& top = stack.back();
    if (top.next == top.entries.size()) {
      stack.pop_back();
      continue;
    }
    DirEntry entry = top.entries[top.next++];
    std::string path = JoinEntry(top.path, entry.name);
    if (Error err = visit(path, entry)) return err;
  }
  return Error();
}

}  // namespace tavrelin::fs
