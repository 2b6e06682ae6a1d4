// Whether a failed start keeps its console window open (see window.h).
#include "platform/console/window.h"

namespace tavrelin::console {

bool WindowIsOurOwn(ConsoleWindow& window) {
  return window.AttachedProcesses() == 1 && window.StreamsOnConsole();
}

bool HoldOwnWindow(ConsoleWindow& window) {
  if (!WindowIsOurOwn(window)) return false;
  window.WriteError("Press Enter to close this window.");
  window.WaitForEnter();
  return true;
}

}  // namespace tavrelin::console
