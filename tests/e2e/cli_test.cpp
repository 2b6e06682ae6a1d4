// The program's command line and start-up, seen from outside: what it writes
// where, and with which exit status it ends.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <regex>

#include "harness.h"
#include "options.h"

namespace e2e {
namespace {

// UsageFor is the listing of the program's options (whose text
// src/options_test.cpp holds byte for byte) for `program`.
std::string UsageFor(const std::string& program) {
  tavrelin::flags::FlagSet set(program);
  tavrelin::RegisterOptions(set);
  return set.Usage();
}

TEST(CommandLineTest, VersionWinsOverAbout) {
  for (const auto& args :
       {std::vector<std::string>{"-version"}, std::vector<std::string>{"-about", "-version"},
        std::vector<std::string>{"--version=true", "-static-path", "/nonexistent"}}) {
    RunResult r = RunProgram(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Tavrelin v0.1\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(CommandLineTest, AboutHasEightLines) {
  RunResult r = RunProgram({"-about", "-static-path", "/nonexistent"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::vector<std::string> lines;
  std::string rest = r.out;
  ASSERT_FALSE(rest.empty());
  ASSERT_EQ(rest.back(), '\n');
  for (size_t pos; (pos = rest.find('\n')) != std::string::npos; rest.erase(0, pos + 1)) {
    lines.push_back(rest.substr(0, pos));
  }
  ASSERT_EQ(lines.size(), 8u) << r.out;
  EXPECT_EQ(lines[0], "Tavrelin v0.1");
  EXPECT_NE(lines[1].find("Copyright"), std::string::npos);
  EXPECT_EQ(lines[2], "");
  EXPECT_NE(lines[3].find("MIT"), std::string::npos);
  EXPECT_EQ(lines[4].rfind("https://", 0), 0u);
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6].rfind("Source: https://", 0), 0u);
  EXPECT_EQ(lines[7].rfind("Or: https://", 0), 0u);
}

TEST(CommandLineTest, HelpWritesUsageAndExitsZero) {
  for (const char* arg : {"-h", "-help", "--help", "-help=x", "--h"}) {
    RunResult r = RunProgram({arg});
    EXPECT_EQ(r.status, 0) << arg;
    EXPECT_EQ(r.out, "") << arg;
    EXPECT_EQ(r.err, UsageFor(BinaryPath())) << arg;
  }
}

TEST(CommandLineTest, MalformedCommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-version", "-nope"}, "flag provided but not defined: -nope"},
      {{"-debug=yes"}, "invalid boolean value \"yes\" for -debug: parse error"},
      {{"-debug="}, "invalid boolean value \"\" for -debug: parse error"},
      {{"-port"}, "flag needs an argument: -port"},
      {{"---port", "1"}, "bad flag syntax: ---port"},
      {{"-=x"}, "bad flag syntax: -=x"},
  };
  for (const Case& c : cases) {
    RunResult r = RunProgram(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_EQ(r.err, c.message + "\n" + UsageFor(BinaryPath()));
  }
}

// StartupLine runs the program until it announces itself and returns the line.
std::string StartupLine(const std::vector<std::string>& args, const TempDir& dir) {
  std::unique_ptr<Program> p = Program::Start(args, dir.path());
  if (!p->WaitForStdout("\n")) return p->Stdout();
  std::string out = p->Stdout();
  return out.substr(0, out.find('\n') + 1);
}

TEST(StartupTest, AnnouncesPrivateAddressAndPortAsWritten) {
  std::unique_ptr<TempDir> dir = StaticDir();
  dir->Mkdir("static/template");
  dir->Write("static/template/index.html", "page");
  struct Case {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{}, "Server started at http://10.0.0.5:80\n"},
      {{"-port", "18181"}, "Server started at http://10.0.0.5:18181\n"},
      {{"--port=18182"}, "Server started at http://10.0.0.5:18182\n"},
      {{"-port="}, "Server started at http://10.0.0.5:\n"},
      // "false" is not a boolean's value here: it ends parsing, so the port stays.
      {{"-debug", "false", "-port", "18183"}, "Server started at http://10.0.0.5:80\n"},
      // A positional argument ends parsing; -version after it is ignored.
      {{"-port", "18184", "file.txt", "-version"}, "Server started at http://10.0.0.5:18184\n"},
      {{"-port", "18185", "-", "-version"}, "Server started at http://10.0.0.5:18185\n"},
      {{"-port", "18186", "--", "-version"}, "Server started at http://10.0.0.5:18186\n"},
      {{"-port", "1", "-port", "18187"}, "Server started at http://10.0.0.5:18187\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartupLine(c.args, *dir), c.line);
  }
}

// The listener refuses these ports, so each run ends by itself before the
// start-up line: the listener's error is a log line on standard output
// exactly when the command line turned debug mode on, and on standard error
// otherwise.
TEST(StartupTest, DebugModeAsTheCommandLineSetsIt) {
  std::unique_ptr<TempDir> dir = StaticDir();
  struct Case {
    std::vector<std::string> args;
    std::string port;
    bool debug;
  } cases[] = {
      // "false" is no value of -debug: it turns debug on and ends parsing.
      {{"-port", "no-such-service", "-debug", "false", "-port", "18188"}, "no-such-service", true},
      {{"-debug=false", "-port", "no-such-service"}, "no-such-service", false},
      {{"-debug", "-debug=0", "-port", "no-such-service"}, "no-such-service", false},
      // A text option takes the next argument whatever it looks like: the
      // port is "-debug", and debug stays off.
      {{"-port", "-debug"}, "-debug", false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-static-path", dir->path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = RunProgram(args);
    SCOPED_TRACE(c.args.front() + " ... " + c.args.back());
    EXPECT_EQ(r.status, 1);
    std::regex logged("\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d listen tcp: lookup tcp/" + c.port +
                      ": unknown port\n");
    EXPECT_TRUE(std::regex_match(c.debug ? r.out : r.err, logged)) << r.out << r.err;
    EXPECT_EQ(c.debug ? r.err : r.out, "");
  }
}

TEST(StartupTest, ServesOnTheChosenPort) {
  Served s = Serve();
  Response r = Exchange(s.port, "GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "404 page not found\n");
}

// A failed start-up writes no start-up line, ends with status 1 and leaves
// exactly one log line: on standard output in debug mode, on standard error
// otherwise. `quiet` and `loud` are the same run without and with -debug;
// `message` matches the error's text.
void ExpectFatalExit(const RunResult& quiet, const RunResult& loud, const std::string& message) {
  const std::string stamp = "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d ";
  std::regex line(stamp + message + "\n");
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.out, "");
  EXPECT_TRUE(std::regex_match(quiet.err, line)) << quiet.err;
  EXPECT_EQ(loud.status, 1);
  EXPECT_TRUE(std::regex_match(loud.out, line)) << loud.out;
  EXPECT_EQ(loud.err, "");
}

// RunBoth runs `run` once with `args` and once with -debug in front.
template <typename Run>
std::pair<RunResult, RunResult> RunBoth(Run run, std::vector<std::string> args) {
  RunResult quiet = run(args);
  args.insert(args.begin(), "-debug");
  return {quiet, run(args)};
}

RunResult RunPlain(const std::vector<std::string>& args) { return RunProgram(args); }

// WithoutLowPorts is the command that runs the program with `args` as a
// normal user would: without the capability to bind ports below 1024 (the
// tests themselves run as root).
std::vector<std::string> WithoutLowPorts(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"setpriv", "--inh-caps=-net_bind_service",
                                   "--bounding-set=-net_bind_service", "--", BinaryPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

RunResult RunWithoutLowPorts(const std::vector<std::string>& args) {
  return RunCommand(WithoutLowPorts(args));
}

TEST(StartupTest, PortTakenFailsBeforeTheStartupLine) {
  int fd = socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_port = htons(18190);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  std::unique_ptr<TempDir> dir = StaticDir();

  auto [quiet, loud] = RunBoth(RunPlain, {"-port", "18190", "-static-path", dir->path()});
  ExpectFatalExit(quiet, loud, "listen tcp :18190: bind: address already in use");
  close(fd);
}

TEST(StartupTest, LowPortWithoutPrivilegeFails) {
  std::unique_ptr<TempDir> dir = StaticDir();
  for (const char* port : {"80", "http", "1023"}) {
    SCOPED_TRACE(port);
    auto [quiet, loud] = RunBoth(RunWithoutLowPorts, {"-port", port, "-static-path", dir->path()});
    ExpectFatalExit(quiet, loud, "listen tcp :" + std::string(port) + ": bind: permission denied");
  }
  // The same user may take a port from 1024 up.
  std::unique_ptr<Program> p =
      Program::StartCommand(WithoutLowPorts({"-port", "1024", "-static-path", dir->path()}));
  EXPECT_TRUE(p->WaitForStdout("Server started at http://10.0.0.5:1024\n")) << p->Stderr();
}

TEST(StartupTest, UnknownPortNameFails) {
  std::unique_ptr<TempDir> dir = StaticDir();
  auto [quiet, loud] = RunBoth(RunPlain, {"-port", "no-such-service", "-static-path", dir->path()});
  ExpectFatalExit(quiet, loud, "listen tcp: lookup tcp/no-such-service: unknown port");
}

TEST(StartupTest, MissingTemplatesFailBeforeTheStartupLine) {
  TempDir empty;
  auto [quiet, loud] = RunBoth(RunPlain, {"-static-path", empty.path()});
  ExpectFatalExit(quiet, loud, ".*template.*");
  auto [quiet2, loud2] = RunBoth(RunPlain, {"-static-path", empty.path() + "/no-such-dir"});
  ExpectFatalExit(quiet2, loud2, ".*no-such-dir.*");
}

TEST(StartupTest, NoPrivateAddressExitsBeforeLoadingAnything) {
  // Only loopback: no private address at all. The static directory does not
  // exist either; discovery fails first.
  for (bool up : {true, false}) {
    auto run = [up](const std::vector<std::string>& args) { return RunInEmptyNamespace(args, up); };
    auto [quiet, loud] = RunBoth(run, {});
    ExpectFatalExit(quiet, loud, "no private IP address found");
  }
}

TEST(StartupTest, VersionAndAboutNeedNoNetwork) {
  RunResult version = RunInEmptyNamespace({"-version", "-static-path", "/nonexistent"}, false);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Tavrelin v0.1\n");
  RunResult about = RunInEmptyNamespace({"-about"}, false);
  EXPECT_EQ(about.status, 0);
  EXPECT_EQ(std::count(about.out.begin(), about.out.end(), '\n'), 8);
}

TEST(LoggingTest, DebugLogsEachRequestAndQuietModeNothing) {
  Served loud = Serve();
  Exchange(loud.port, "GET /a%20b?q=1 HTTP/1.1\r\nHost: x\r\n\r\n");
  Exchange(loud.port, "GET //api HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(loud.program->WaitForStdout("Request: GET //api from 127.0.0.1:"));
  std::regex line(
      "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d Request: GET /a b from 127\\.0\\.0\\.1:\\d+\n");
  std::string out = loud.program->Stdout();
  std::string first = out.substr(out.find('\n') + 1);
  first = first.substr(0, first.find('\n') + 1);
  EXPECT_TRUE(std::regex_match(first, line)) << out;

  std::unique_ptr<TempDir> dir = StaticDir();
  std::unique_ptr<Program> quiet = Program::Start({"-port", "18191", "-static-path", dir->path()});
  ASSERT_TRUE(quiet->WaitForStdout("\n"));
  EXPECT_EQ(Exchange(18191, "GET /x HTTP/1.1\r\nHost: x\r\n\r\n").status, 404);
  EXPECT_EQ(quiet->Stdout(), "Server started at http://10.0.0.5:18191\n");
}

}  // namespace
}  // namespace e2e
