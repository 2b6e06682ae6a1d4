// Pieces shared by the file responder's source files: the error answer that
// drops caching headers, the 304 answer, Last-Modified and the conditional
// request checks.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/fs/env.h"
#include "platform/http/handler.h"

namespace tavrelin::http::fileserver {

// ServeError is ErrorResponse after removing "Cache-Control",
// "Content-Encoding", "Etag" and "Last-Modified", which were meant for a
// successful answer.
void ServeError(ResponseWriter& w, std::string_view message, int status);

// WriteNotModified answers 304 without representation headers.
void WriteNotModified(ResponseWriter& w);

// IsZeroTime: no modification time worth sending (none, or the epoch).
bool IsZeroTime(const fs::Entry& e);

// SetLastModified sets "Last-Modified" unless the time is zero.
void SetLastModified(ResponseWriter& w, const fs::Entry& e);

enum class Cond { kNone, kTrue, kFalse };

// CheckIfModifiedSince evaluates "If-Modified-Since" (GET and HEAD only).
Cond CheckIfModifiedSince(const Request& r, const fs::Entry& e);

// CheckPreconditions evaluates If-Match, If-Unmodified-Since, If-None-Match,
// If-Modified-Since and If-Range in that order. It returns true when it has
// answered (412 or 304); otherwise `*range` is the "Range" value to honour
// ("" when there is none or If-Range does not match).
bool CheckPreconditions(ResponseWriter& w, const Request& r, const fs::Entry& e,
                        std::string* range);

// ServeContent answers with an opened regular file; `name` gives the
// extension for the content type.
void ServeContent(ResponseWriter& w, const Request& r, fs::Env& env, std::string_view name,
                  fs::Entry& file);

// ServeListing answers with the listing of an opened directory.
void ServeListing(ResponseWriter& w, const Request& r, fs::Env& env, const fs::Entry& dir);

}  // namespace tavrelin::http::fileserver
