// Tests for FlagSet that need no program's options: the listing's form and
// the arguments after the program's path. Every parsing rule is tested on the
// program's own options, in src/options_test.cpp.
#include "platform/flags/flag_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrelin::flags {
namespace {

TEST(FlagSetTest, ListingShowsOnlyDefaultsThatAreSet) {
  FlagSet set("p");
  set.String("b-text", "", "Empty default");
  set.Bool("a-on", true, "On by default");
  set.String("c", "say \"hi\"", "Two\nlines");
  set.Bool("d", false, "");
  EXPECT_EQ(set.Usage(),
            "Usage of p:\n"
            "  -a-on\n"
            "    \tOn by default (default true)\n"
            "  -b-text string\n"
            "    \tEmpty default\n"
            "  -c string\n"
            "    \tTwo\n"
            "    \tlines (default \"say \\\"hi\\\"\")\n"
            "  -d\n"
            "    \t\n");
}

TEST(ArgsAfterProgramTest, DropsTheProgramPath) {
  char prog[] = "tavrelin", a[] = "-port", b[] = "";
  char* argv[] = {prog, a, b, nullptr};
  EXPECT_EQ(ArgsAfterProgram(3, argv), (std::vector<std::string>{"-port", ""}));
  EXPECT_TRUE(ArgsAfterProgram(0, argv).empty());
}

}  // namespace
}  // namespace tavrelin::flags
