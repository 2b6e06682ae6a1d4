// Standard error as a Windows console (see error_stream.h): UTF-16 text by
// WriteConsoleW; a stream that is no console gets the UTF-8 bytes.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/console/error_stream.h"
#include "platform/strings/utf16.h"

namespace tavrelin::console {
namespace {

HANDLE Stderr() { return GetStdHandle(STD_ERROR_HANDLE); }

}  // namespace

bool StderrIsTerminal() {
  HANDLE err = Stderr();
  DWORD mode = 0;
  return err != nullptr && err != INVALID_HANDLE_VALUE && GetConsoleMode(err, &mode) != 0;
}

void WriteErrorLine(std::string_view text) {
  std::fflush(stderr);  // what went before through the C runtime comes first
  if (!StderrIsTerminal()) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    return;
  }
  std::wstring line = strings::Utf16FromUtf8(text) + L"\n";
  std::wstring_view rest = line;
  while (!rest.empty()) {
    DWORD written = 0;
    DWORD n = static_cast<DWORD>(rest.size() < 16384 ? rest.size() : 16384);
    if (!WriteConsoleW(Stderr(), rest.data(), n, &written, nullptr) || written == 0) return;
    rest.remove_prefix(written);
  }
}

}  // namespace tavrelin::console
