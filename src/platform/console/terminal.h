// Standard output as a terminal (Linux: a tty; Windows: a console): whether
// it is one, and writing to it in set colours. The start-up code draws the
// address's QR code through it only when there is a terminal to draw on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrelin::console {

// StdoutIsTerminal tells whether standard output is a terminal, not a pipe,
// a file or a service's journal.
bool StdoutIsTerminal();

// WindowSize is the size of the terminal's window in character cells; 0
// where the system does not tell it.
struct WindowSize {
  int columns = 0;
  int rows = 0;
};

// StdoutWindowSize measures the window that standard output is shown in
// (Linux: TIOCGWINSZ; Windows: the visible part of the console's buffer).
WindowSize StdoutWindowSize();

// WriteDarkOnLight writes each UTF-8 row on a line of its own to standard
// output, its characters black on white whatever colours the terminal has,
// and sets the terminal's own colours back at the end of each row, so that
// the line break and anything written later keep them. On Windows the text
// goes to the console as UTF-16, so that the console's code page does not
// matter.
void WriteDarkOnLight(const std::vector<std::string>& rows);

// WriteLine writes one UTF-8 line to standard output, as WriteDarkOnLight
// does but in the terminal's own colours.
void WriteLine(std::string_view text);

}  // namespace tavrelin::console
