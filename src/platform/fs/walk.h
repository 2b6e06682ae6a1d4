// WalkDir: a recursive directory walk in byte-wise name order that never
// goes through links.
#pragma once

#include <functional>
#include <string>

#include "platform/error.h"
#include "platform/fs/env.h"

namespace tavrelin::fs {

// WalkFunc is the walk step: the entry's full path, the entry (null when the
// root itself could not be examined) and the error the walk met there.
using WalkFunc =
    std::function<Error(const std::string& path, const DirEntry* entry, const Error& err)>;

// WalkDir visits `root` and everything below it depth first, each directory
// before its contents, the entries of a directory in byte-wise name order;
// a link is visited but never descended, whatever it points to. Entry paths
// are their directory's path, kSeparator and their name. A directory whose
// listing fails is handed to the step a second time, with the error. The
// walk stops at the first error the step returns and returns it.
Error WalkDir(Env& env, const std::string& root, const WalkFunc& fn);

}  // namespace tavrelin::fs
