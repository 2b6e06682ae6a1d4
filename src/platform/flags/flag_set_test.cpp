// Tests for FlagSet: every parsing rule, the usage listing and the report, on
// the program's own five options.
#include "platform/flags/flag_set.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tavrelin::flags {
namespace {

const char kListing[] =
    "Usage of /opt/t/tavrelin:\n"
    "  -about\n"
    "    \tShow information about this program\n"
    "  -debug\n"
    "    \tEnable debug mode\n"
    "  -port string\n"
    "    \tPort to run the server on (default \"80\")\n"
    "  -static-path string\n"
    "    \tPath to the directory with static files (default \"./static\")\n"
    "  -version\n"
    "    \tShow the version of the program\n";

// Options is the program's command line, registered in its order.
struct Options {
  FlagSet set{"/opt/t/tavrelin"};
  bool* debug = set.Bool("debug", false, "Enable debug mode");
  std::string* port = set.String("port", "80", "Port to run the server on");
  std::string* static_path =
      set.String("static-path", "./static", "Path to the directory with static files");
  bool* about = set.Bool("about", false, "Show information about this program");
  bool* version = set.Bool("version", false, "Show the version of the program");
};

using Outcome = ParseResult::Outcome;

TEST(FlagSetTest, AcceptedCommandLines) {
  struct Case {
    std::vector<std::string> args;
    bool debug = false;
    std::string port = "80";
    std::string static_path = "./static";
    bool about = false, version = false;
    std::vector<std::string> ignored = {};  // what parsing left alone
  } cases[] = {
      {{}},
      {{"-debug"}, true},
      {{"--debug"}, true},
      // A boolean never takes the next argument: "false" ends parsing.
      {{"-debug", "false", "-port", "9"},
       true,
       "80",
       "./static",
       false,
       false,
       {"false", "-port", "9"}},
      {{"-debug=false"}, false},
      {{"-debug", "-debug=0"}, false},
      {{"-debug=1", "-about=t", "-version=T"}, true, "80", "./static", true, true},
      {{"-debug=TRUE", "-about=true", "-version=True"}, true, "80", "./static", true, true},
      {{"-debug", "-debug=f", "-about", "-about=F", "-version", "-version=FALSE"}},
      {{"-about", "-about=False"}},
      {{"-port", "8080"}, false, "8080"},
      {{"--port=8080"}, false, "8080"},
      {{"-port", "-debug"}, false, "-debug"},
      {{"-port", "--"}, false, "--"},
      {{"-port="}, false, ""},
      {{"-port=a=b"}, false, "a=b"},
      {{"-port", "1", "--port", "2", "-port=3"}, false, "3"},
      {{"-static-path", "", "-port", " x "}, false, " x ", ""},
      // Parsing ends at "-" alone, at a positional argument and at "--"
      // (which is consumed); what follows is never looked at.
      {{"-debug", "-", "-port", "1"}, true, "80", "./static", false, false, {"-", "-port", "1"}},
      {{"index.html", "-debug", "-nope"},
       false,
       "80",
       "./static",
       false,
       false,
       {"index.html", "-debug", "-nope"}},
      {{"-port", "1", "--", "-debug", "-port", "2", "---x"},
       false,
       "1",
       "./static",
       false,
       false,
       {"-debug", "-port", "2", "---x"}},
      {{"-version", "--", "-help"}, false, "80", "./static", false, true, {"-help"}},
      {{"8080"}, false, "80", "./static", false, false, {"8080"}},
      {{"-port", "8080", "--"}, false, "8080"},
  };
  for (const Case& c : cases) {
    Options o;
    std::string trace;
    for (const std::string& a : c.args) trace += "[" + a + "]";
    SCOPED_TRACE(trace);
    ParseResult r = o.set.Parse(c.args);
    EXPECT_EQ(r.outcome, Outcome::kOk) << r.message;
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(*o.debug, c.debug);
    EXPECT_EQ(*o.port, c.port);
    EXPECT_EQ(*o.static_path, c.static_path);
    EXPECT_EQ(*o.about, c.about);
    EXPECT_EQ(*o.version, c.version);
    EXPECT_EQ(o.set.Args(), c.ignored);
    EXPECT_EQ(o.set.Report(r), "");
  }
}

TEST(FlagSetTest, HelpRequestsWriteTheListingAlone) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"-h"}, {"-help"}, {"--help"}, {"--h"}, {"-help=x"}, {"-h="}, {"-debug", "-h", "-x"}}) {
    Options o;
    SCOPED_TRACE(args.back());
    ParseResult r = o.set.Parse(args);
    EXPECT_EQ(r.outcome, Outcome::kHelp);
    EXPECT_EQ(o.set.Report(r), kListing);
    EXPECT_EQ(FlagSet::ExitStatus(r), 0);
  }
}

TEST(FlagSetTest, MalformedCommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"---x"}, "bad flag syntax: ---x"},
      {{"--=x"}, "bad flag syntax: --=x"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"-="}, "bad flag syntax: -="},
      {{"---"}, "bad flag syntax: ---"},
      {{"-x"}, "flag provided but not defined: -x"},
      {{"-nope=1"}, "flag provided but not defined: -nope"},
      {{"--Debug"}, "flag provided but not defined: -Debug"},
      {{"-help-me"}, "flag provided but not defined: -help-me"},
      // Parsing comes first: -version answers nothing when an option is unknown.
      {{"-version", "-colour"}, "flag provided but not defined: -colour"},
      {{"-debug=yes"}, "invalid boolean value \"yes\" for -debug: parse error"},
      {{"-debug="}, "invalid boolean value \"\" for -debug: parse error"},
      {{"--about=on"}, "invalid boolean value \"on\" for -about: parse error"},
      {{"-version=tRUE"}, "invalid boolean value \"tRUE\" for -version: parse error"},
      {{"-debug=\"x\n"}, "invalid boolean value \"\\\"x\\n\" for -debug: parse error"},
      {{"-port"}, "flag needs an argument: -port"},
      {{"-debug", "--static-path"}, "flag needs an argument: -static-path"},
  };
  for (const Case& c : cases) {
    Options o;
    SCOPED_TRACE(c.message);
    ParseResult r = o.set.Parse(c.args);
    EXPECT_EQ(r.outcome, Outcome::kMalformed);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(o.set.Report(r), c.message + "\n" + kListing);
    EXPECT_EQ(FlagSet::ExitStatus(r), 2);
  }
}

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

std::string Contents(std::FILE* f) {
  std::rewind(f);
  std::string out;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return out;
}

TEST(ParseCommandLineTest, WritesTheReportAndPicksTheStatus) {
  struct Case {
    std::vector<std::string> args;
    std::optional<int> status;
    std::string err;
  } cases[] = {
      {{"-port", "81"}, std::nullopt, ""},
      {{"-help"}, 0, kListing},
      {{"-port"}, 2, std::string("flag needs an argument: -port\n") + kListing},
  };
  for (const Case& c : cases) {
    Options o;
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(ParseCommandLine(o.set, c.args, err), c.status);
    EXPECT_EQ(Contents(err), c.err);
    std::fclose(err);
  }
}

TEST(ArgsAfterProgramTest, DropsTheProgramPath) {
  char prog[] = "tavrelin", a[] = "-port", b[] = "";
  char* argv[] = {prog, a, b, nullptr};
  EXPECT_EQ(ArgsAfterProgram(3, argv), (std::vector<std::string>{"-port", ""}));
  EXPECT_TRUE(ArgsAfterProgram(0, argv).empty());
}

}  // namespace
}  // namespace tavrelin::flags
