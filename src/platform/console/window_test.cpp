// The fatal exit's choice to hold the console window, through a console
// that the test makes up.
#include "platform/console/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrelin::console {
namespace {

class FakeWindow : public ConsoleWindow {
 public:
  FakeWindow(unsigned processes, bool on_console)
      : processes_(processes), on_console_(on_console) {}
  unsigned AttachedProcesses() override { return processes_; }
  bool StreamsOnConsole() override { return on_console_; }
  void WriteError(std::string_view line) override {
    events.push_back("write " + std::string(line));
  }
  void WaitForEnter() override { events.push_back("wait"); }

  std::vector<std::string> events;

 private:
  unsigned processes_;
  bool on_console_;
};

TEST(ConsoleWindowTest, OnlyAConsoleOfItsOwnWithItsStreamsOnItIsHeld) {
  struct Case {
    const char* what;
    unsigned processes;
    bool on_console;
    bool held;
  };
  const Case cases[] = {
      {"double-clicked: a console made for the program", 1, true, true},
      {"started from a Command Prompt (cmd.exe shares the console)", 2, true, false},
      {"started from a script run by another console program", 3, true, false},
      {"no console at all", 0, false, false},
      {"own console but streams redirected", 1, false, false},
  };
  for (const Case& c : cases) {
    FakeWindow window(c.processes, c.on_console);
    EXPECT_EQ(WindowIsOurOwn(window), c.held) << c.what;
    EXPECT_EQ(HoldOwnWindow(window), c.held) << c.what;
    std::vector<std::string> expected;
    if (c.held) expected = {"write Press Enter to close this window.", "wait"};
    EXPECT_EQ(window.events, expected) << c.what;
  }
}

}  // namespace
}  // namespace tavrelin::console
