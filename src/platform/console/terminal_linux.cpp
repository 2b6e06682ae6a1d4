// Standard output as a Linux terminal (see terminal.h): colours by the
// ECMA-48 SGR sequences that every terminal emulator and the text console
// know (30 black text, 47 white ground, 0 the terminal's own colours).
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/console/terminal.h"

namespace tavrelin::console {

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

WindowSize StdoutWindowSize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_col, ws.ws_row};
}

void WriteDarkOnLight(const std::vector<std::string>& rows) {
  for (const std::string& row : rows) {
    std::fputs("\x1b[30;47m", stdout);
    std::fwrite(row.data(), 1, row.size(), stdout);
    std::fputs("\x1b[0m\n", stdout);
  }
  std::fflush(stdout);
}

void WriteLine(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace tavrelin::console
