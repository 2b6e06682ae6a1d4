// On Linux no terminal is made for the program alone, so a failed start
// never waits.
#include <gtest/gtest.h>

#include "platform/console/window.h"

namespace tavrelin::console {
namespace {

TEST(ConsoleWindowLinuxTest, NeverHeld) {
  EXPECT_EQ(SystemWindow().AttachedProcesses(), 0u);
  EXPECT_FALSE(HoldOwnWindow(SystemWindow()));
}

}  // namespace
}  // namespace tavrelin::console
