// WriteToStandardError: writes bytes to the process's standard error at once,
// unbuffered and untranslated ("\n" stays "\n" on Windows too).
#pragma once

#include <string_view>

namespace tavrelin::keys {

// WriteToStandardError writes `text` with a single write where the system
// allows it, so that lines written by different threads do not interleave.
// Failures are ignored: the output is a trace, not a result.
void WriteToStandardError(std::string_view text);

}  // namespace tavrelin::keys
