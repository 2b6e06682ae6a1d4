// The console window on Linux (see window.h): a terminal is never made for
// one program and closed with it, so there is none to hold.
#include "platform/console/window.h"

namespace tavrelin::console {
namespace {

class NoWindow : public ConsoleWindow {
 public:
  unsigned AttachedProcesses() override { return 0; }
  bool StreamsOnConsole() override { return false; }
  void WriteError(std::string_view) override {}
  void WaitForEnter() override {}
};

}  // namespace

ConsoleWindow& SystemWindow() {
  static NoWindow window;
  return window;
}

}  // namespace tavrelin::console
