// The file responder: answers a request with a file or directory of the
// local file system, with directory redirects and listings, conditional
// requests (Last-Modified based) and byte ranges. Files are streamed with
// ResponseWriter::WriteFile and never held in memory.
#pragma once

#include <string>
#include <string_view>

#include "platform/fs/env.h"
#include "platform/http/handler.h"

namespace tavrelin::http {

// ServeFile answers `r` with the file or directory named `name`. "/" and "\"
// both separate path elements of `name`. Requests whose URL path holds a
// ".." element are refused, so a name made by appending the URL path to a
// directory never leaves that directory. Files are reached through `env`.
void ServeFile(ResponseWriter& w, const Request& r, std::string_view name,
               fs::Env* env = fs::Env::Default());

// The pieces of the path handling, exposed for tests and fuzzing.

// ContainsDotDot tells whether `url_path` has ".." as a complete element,
// elements being separated by "/" or "\".
bool ContainsDotDot(std::string_view url_path);

// SplitFileName splits `name` after its last separator ("/" or "\"); a
// leading volume name (Windows) stays in the directory part.
void SplitFileName(std::string_view name, std::string* dir, std::string* file);

// IsValidLocalName tells whether every "/"-separated element of `rel` could
// name a plain file on every supported system: no colon, backslash or NUL,
// and not a reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9,
// CONIN$, CONOUT$), with or without an extension, in any letter case.
bool IsValidLocalName(std::string_view rel);

// LocalPath is the path opened for `element` inside directory `dir`: the
// element cleaned as a rooted path ("" and "." mean `dir` itself) and checked
// with IsValidLocalName, then joined to `dir` and the whole cleaned, written
// with the system's separator. False when the element is not a valid name.
bool LocalPath(std::string_view dir, std::string_view element, std::string* out);

// HrefForName writes a directory entry's name as a relative URL path:
// percent-escaped where a path needs it ("?", "#", "%", spaces, controls,
// non-ASCII), with "./" in front when its first segment holds a colon.
std::string HrefForName(std::string_view name);

}  // namespace tavrelin::http
