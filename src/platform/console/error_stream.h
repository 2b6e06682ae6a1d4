// Standard error as a terminal (Linux: a tty; Windows: a console): whether it
// is one, and lines written to it. Start-up writes its hints only there, so
// that pipes, files and the journal get the program's lines alone.
#pragma once

#include <string_view>

namespace tavrelin::console {

// StderrIsTerminal tells whether standard error is a terminal, not a pipe,
// a file or a service's journal.
bool StderrIsTerminal();

// WriteErrorLine writes one UTF-8 line to standard error, after whatever
// went there before; on Windows a console gets it as UTF-16, so that the
// console's code page does not matter.
void WriteErrorLine(std::string_view text);

}  // namespace tavrelin::console
