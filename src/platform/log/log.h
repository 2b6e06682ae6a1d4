// The process-wide logger. Each line is "YYYY/MM/DD HH:MM:SS message\n" in
// local time, written whole under the logger's own lock. The output is either
// a stdio stream or nothing; when it is nothing, no line is even formatted.
#pragma once

#include <cstdio>
#include <string_view>

namespace tavrelin::log {

// SetOutput points the logger at `out`, or at a sink that discards everything
// when `out` is null. Call before other threads log.
void SetOutput(std::FILE* out);

// Enabled tells whether lines go anywhere; callers that build costly messages
// may skip them when it is false.
bool Enabled();

// Print writes one line holding `message`.
void Print(std::string_view message);

// Printf formats with printf rules and writes one line; nothing is formatted
// when the logger discards its output.
void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Fatal writes one line holding `message` and ends the process with status 1.
// When the logger discards its output the line goes to standard error
// instead, so that a fatal failure is never silent.
[[noreturn]] void Fatal(std::string_view message);

// SetBeforeFatalExit makes Fatal call `hook` after writing its line and
// before ending the process (null: nothing). Call before other threads log.
void SetBeforeFatalExit(void (*hook)());

}  // namespace tavrelin::log
