// What start-up adds on a terminal to its own lines: after a failed start,
// the hints of utils/start_hints.h on standard error (before a console
// window of its own waits for Enter); after a start that succeeded, under the
// QR code, a line when keys cannot be pressed, and the words of the command
// line that were ignored. Pipes, files and the journal get none of it.
#pragma once

#include <string>
#include <vector>

#include "platform/error.h"
#include "utils/start_hints.h"

namespace tavrelin::start {

// Remember keeps what the hints speak of: the -port and -static-path values
// and the arguments that parsing ignored. Call once, after parsing.
void Remember(const std::string& port, const std::string& static_path,
              const std::vector<std::string>& ignored);

// BeforeFatalExit is the fatal exit's hook: the hints of the failure that
// FailStart reported (on a terminal), then, in a console window made for the
// program, the wait for Enter.
void BeforeFatalExit();

// FailStart ends the start that failed at `step` with `err`: the fatal exit,
// with the hints that fit.
[[noreturn]] void FailStart(utils::StartStep step, const Error& err);

// KeysLines is what goes under the QR code when standard output is a
// terminal: the line saying that no keys can be pressed, when none can
// (empty otherwise, and on a pipe or a file).
std::vector<std::string> KeysLines();

// ShowStarted writes, once the start-up line and the address screen are
// out: on a terminal's standard error, the ignored words.
void ShowStarted();

}  // namespace tavrelin::start
