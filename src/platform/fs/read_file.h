// ReadWholeFile: a whole file read into memory, up to a bound.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "platform/error.h"
#include "platform/fs/env.h"

namespace tavrelin::fs {

// ReadWholeFile reads the file at `path`. A file larger than `max_size`
// bytes fails as "read <path>: file is larger than <max_size> bytes"; other
// failures carry the Env's text ("open <path>: ...", "read <path>: ...").
std::pair<std::string, Error> ReadWholeFile(Env& env, const std::string& path, size_t max_size);

}  // namespace tavrelin::fs
