// Standard output as a Windows console (see terminal.h): UTF-16 text by
// WriteConsoleW and colours by the console's text attributes, which every
// console takes, with or without escape sequences.
#include <windows.h>

#include <cstdio>

#include "platform/console/terminal.h"
#include "platform/strings/utf16.h"

namespace tavrelin::console {
namespace {

HANDLE Stdout() { return GetStdHandle(STD_OUTPUT_HANDLE); }

void Write(HANDLE out, std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    DWORD n = static_cast<DWORD>(text.size() < 16384 ? text.size() : 16384);
    if (!WriteConsoleW(out, text.data(), n, &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

}  // namespace

bool StdoutIsTerminal() {
  HANDLE out = Stdout();
  DWORD mode = 0;
  return out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode) != 0;
}

WindowSize StdoutWindowSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(Stdout(), &info)) return {};
  return {info.srWindow.Right - info.srWindow.Left + 1,
          info.srWindow.Bottom - info.srWindow.Top + 1};
}

void WriteDarkOnLight(const std::vector<std::string>& rows) {
  std::fflush(stdout);  // what went before through the C runtime comes first
  HANDLE out = Stdout();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  WORD own = GetConsoleScreenBufferInfo(out, &info)
                 ? info.wAttributes
                 : static_cast<WORD>(FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE);
  // No foreground bits: black text; all background bits: bright white.
  const WORD dark_on_light =
      BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE | BACKGROUND_INTENSITY;
  for (const std::string& row : rows) {
    SetConsoleTextAttribute(out, dark_on_light);
    Write(out, strings::Utf16FromUtf8(row));
    // Set back before the line break: a console that scrolls fills the new
    // line with the attributes in force.
    SetConsoleTextAttribute(out, own);
    Write(out, L"\n");
  }
}

void WriteLine(std::string_view text) {
  std::fflush(stdout);
  HANDLE out = Stdout();
  Write(out, strings::Utf16FromUtf8(text));
  Write(out, L"\n");
}

}  // namespace tavrelin::console
