// Tests of the program's command line: its options as RegisterOptions
// registers them, through every parsing rule of FlagSet, the usage listing
// (byte for byte what -h writes) and the report.
#include "options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tavrelin {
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

// CommandLine is the program's options on a FlagSet of their own.
struct CommandLine {
  flags::FlagSet set{"/opt/t/tavrelin"};
  Options values = RegisterOptions(set);
};

using Outcome = flags::ParseResult::Outcome;

TEST(OptionsTest, AcceptedCommandLines) {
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
    CommandLine o;
    std::string trace;
    for (const std::string& a : c.args) trace += "[" + a + "]";
    SCOPED_TRACE(trace);
    flags::ParseResult r = o.set.Parse(c.args);
    EXPECT_EQ(r.outcome, Outcome::kOk) << r.message;
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(*o.values.debug, c.debug);
    EXPECT_EQ(*o.values.port, c.port);
    EXPECT_EQ(*o.values.static_path, c.static_path);
    EXPECT_EQ(*o.values.about, c.about);
    EXPECT_EQ(*o.values.version, c.version);
    EXPECT_EQ(o.set.Args(), c.ignored);
    EXPECT_EQ(o.set.Report(r), "");
  }
}

TEST(OptionsTest, HelpRequestsWriteTheListingAlone) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"-h"}, {"-help"}, {"--help"}, {"--h"}, {"-help=x"}, {"-h="}, {"-debug", "-h", "-x"}}) {
    CommandLine o;
    SCOPED_TRACE(args.back());
    flags::ParseResult r = o.set.Parse(args);
    EXPECT_EQ(r.outcome, Outcome::kHelp);
    EXPECT_EQ(o.set.Report(r), kListing);
    EXPECT_EQ(flags::FlagSet::ExitStatus(r), 0);
  }
}

TEST(OptionsTest, MalformedCommandLines) {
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
    CommandLine o;
    SCOPED_TRACE(c.message);
    flags::ParseResult r = o.set.Parse(c.args);
    EXPECT_EQ(r.outcome, Outcome::kMalformed);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(o.set.Report(r), c.message + "\n" + kListing);
    EXPECT_EQ(flags::FlagSet::ExitStatus(r), 2);
  }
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
    CommandLine o;
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(flags::ParseCommandLine(o.set, c.args, err), c.status);
    EXPECT_EQ(Contents(err), c.err);
    std::fclose(err);
  }
}

}  // namespace
}  // namespace tavrelin
