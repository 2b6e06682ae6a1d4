// The console window of a failed start. Started by a double click, the
// program gets a console window of its own, which closes as soon as the
// program ends: the reason of a failed start would flash by unread. So when
// the console was made for the program alone, the fatal exit asks for Enter
// before it ends. A console shared with a Command Prompt, PowerShell or a
// script, a redirected stream, or no console at all (Linux) ends at once.
#pragma once

#include <string_view>

namespace tavrelin::console {

// ConsoleWindow is what the fatal exit needs of the process's console;
// tests hand in their own.
class ConsoleWindow {
 public:
  virtual ~ConsoleWindow() = default;
  // AttachedProcesses counts the processes attached to the console, this
  // one included; 0 when there is no console.
  virtual unsigned AttachedProcesses() = 0;
  // StreamsOnConsole tells whether standard input and standard error both
  // are the console itself, not a pipe or a file.
  virtual bool StreamsOnConsole() = 0;
  // WriteError writes `line` and a line break to standard error.
  virtual void WriteError(std::string_view line) = 0;
  // WaitForEnter returns when Enter is pressed or the input ends.
  virtual void WaitForEnter() = 0;
};

// WindowIsOurOwn: the console was made for this process alone (no other
// process is attached to it) and the user can both read and answer there.
bool WindowIsOurOwn(ConsoleWindow& window);

// HoldOwnWindow asks for Enter on standard error and waits for it when
// WindowIsOurOwn; otherwise it returns at once. It tells whether it waited.
bool HoldOwnWindow(ConsoleWindow& window);

// SystemWindow is the process's own console (on Linux one with no process
// attached, so never held).
ConsoleWindow& SystemWindow();

}  // namespace tavrelin::console
