// The process's Windows console (see window.h).
#include <windows.h>

#include <cstdio>

#include "platform/console/window.h"

namespace tavrelin::console {
namespace {

bool IsConsole(DWORD which) {
  HANDLE h = GetStdHandle(which);
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

class SystemConsole : public ConsoleWindow {
 public:
  unsigned AttachedProcesses() override {
    // The count comes back even when the list does not fit; 0 means failure.
    DWORD ids[4];
    return GetConsoleProcessList(ids, 4);
  }

  bool StreamsOnConsole() override {
    return IsConsole(STD_INPUT_HANDLE) && IsConsole(STD_ERROR_HANDLE);
  }

  void WriteError(std::string_view line) override {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }

  void WaitForEnter() override {
    // The console's line input returns once Enter is pressed; closing the
    // window ends the process meanwhile.
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    wchar_t buf[256];
    for (;;) {
      DWORD n = 0;
      if (!ReadConsoleW(in, buf, 256, &n, nullptr) || n == 0) return;
      for (DWORD i = 0; i < n; ++i) {
        if (buf[i] == L'\r' || buf[i] == L'\n') return;
      }
    }
  }
};

}  // namespace

ConsoleWindow& SystemWindow() {
  static SystemConsole window;
  return window;
}

}  // namespace tavrelin::console
