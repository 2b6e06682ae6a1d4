// What a start tells a user on a terminal besides its own lines: after each
// usual failure, the lines that say what to do, and after any start, the
// words of the command line that were ignored. Each case runs twice: on a
// pseudo terminal (standard output and error both on it, as in a terminal
// window), where the hints follow the program's lines, and on pipes, which
// get the program's lines alone, byte for byte as without hints.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

// Shown is what a terminal that holds both standard output and error
// showed of `argv` in `cwd`, with its line ends made "\n", until `until`
// (or the end).
TerminalRun Shown(const std::vector<std::string>& argv, const std::string& cwd,
                  const std::string& until) {
  TerminalOptions options;
  options.cwd = cwd;
  options.stderr_on_terminal = true;
  TerminalRun run = RunOnTerminal(argv, until, options);
  std::string& text = run.text;
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  return run;
}

// WithoutLowPorts runs the program as a normal user would: without the
// capability to bind ports below 1024 (the tests themselves run as root).
std::vector<std::string> WithoutLowPorts(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"setpriv", "--inh-caps=-net_bind_service",
                                   "--bounding-set=-net_bind_service", "--", BinaryPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::vector<std::string> Plain(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {BinaryPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// InEmptyNamespace runs the program in a network namespace that holds only
// a loopback device that is up: no private address.
std::vector<std::string> InEmptyNamespace(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {
      "unshare", "-n", "sh", "-c", "ip link set lo up && exec \"$@\"", "sh", BinaryPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

const char kStamp[] = "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d ";

TEST(StartHintsTest, FailedStartsSayWhatToDoOnATerminalOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "the low port case needs root to drop its privilege";
  std::unique_ptr<TempDir> page = StaticDir();
  TempDir empty;  // a folder without static/
  int taken = NextPort();
  int fd = socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_port = htons(static_cast<uint16_t>(taken));
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  const std::string port = std::to_string(taken);
  const std::string refused =
      "On Linux a normal user may not open ports below 1024, such as port 80: start Tavrelin "
      "with -port 8080 \\(or any port from 1024 up\\).\n"
      "Or install the Debian package: its tavrelin may open port 80.\n";

  using Wrap = std::vector<std::string> (*)(const std::vector<std::string>&);
  struct Case {
    const char* name;
    Wrap wrap;  // how the program is run
    std::vector<std::string> args;
    std::string cwd;
    std::string error;  // a pattern of the fatal line's text
    std::string hints;  // a pattern of what follows it on a terminal
  } cases[] = {
      {"low port",
       WithoutLowPorts,
       {"-static-path", page->path()},
       "",
       "listen tcp :80: bind: permission denied",
       refused},
      {"the port without -port",
       WithoutLowPorts,
       {"-static-path", page->path(), "8080"},
       "",
       "listen tcp :80: bind: permission denied",
       "Tavrelin ignored \"8080\": to choose the port, write -port 8080.\n" + refused},
      {"port taken",
       Plain,
       {"-port", port, "-static-path", page->path()},
       "",
       "listen tcp :" + port + ": bind: address already in use",
       "Another program already uses port " + port +
           ", perhaps Tavrelin itself: its user unit \\(systemctl --user status tavrelin\\) or "
           "another terminal.\n"
           "Stop it, or choose another port, such as -port 8080.\n"},
      {"no static folder where it was started",
       Plain,
       {"-port", "0"},
       empty.path(),
       "lstat static/template: No such file or directory",
       "Tavrelin looked for the page's templates in " + empty.path() +
           "/static/template, and that folder is not there.\n"
           "Start Tavrelin from the folder that holds static \\(cd to the unpacked folder "
           "first\\), or name the folder with -static-path.\n"},
      {"a given folder without templates",
       Plain,
       {"-port", "0", "-static-path", "nowhere"},
       empty.path(),
       "lstat nowhere/template: No such file or directory",
       "Tavrelin looked for the page's templates in " + empty.path() +
           "/nowhere/template, and that folder is not there.\n"
           "-static-path must name the folder that holds template, such as the static folder of "
           "the download.\n"},
      {"no private address",
       InEmptyNamespace,
       {},
       "",
       "no private IP address found",
       "This PC is not on a local network \\(it has no address such as 192.168.x.x\\): connect "
       "it to the Wi-Fi or by cable, then start Tavrelin again.\n"},
      // A failure that has no usual remedy gets no hint.
      {"unknown port name",
       Plain,
       {"-port", "no-such-service", "-static-path", page->path()},
       "",
       "listen tcp: lookup tcp/no-such-service: unknown port",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool debug : {false, true}) {
      SCOPED_TRACE(debug ? "with -debug" : "without -debug");
      std::vector<std::string> args = c.args;
      if (debug) args.insert(args.begin(), "-debug");
      std::vector<std::string> argv = c.wrap(args);
      // On pipes: the fatal line alone, on its stream.
      RunResult piped = RunCommand(argv, c.cwd);
      EXPECT_EQ(piped.status, 1);
      std::regex line(kStamp + c.error + "\n");
      EXPECT_TRUE(std::regex_match(debug ? piped.out : piped.err, line))
          << piped.out << "|" << piped.err;
      EXPECT_EQ(debug ? piped.err : piped.out, "");
      // On a terminal: the hints follow it.
      TerminalRun shown = Shown(argv, c.cwd, "");
      EXPECT_EQ(shown.status, 1);
      EXPECT_TRUE(std::regex_match(shown.text, std::regex(kStamp + c.error + "\n" + c.hints)))
          << shown.text;
    }
  }
  close(fd);
}

TEST(StartHintsTest, IgnoredWordsAreSaidOnAStartThatSucceeds) {
  std::unique_ptr<TempDir> page = StaticDir();
  const std::string port = std::to_string(NextPort());
  std::vector<std::string> argv = Plain({"-port", port, "-static-path", page->path(), "9090"});
  const std::string ignored = "Tavrelin ignored \"9090\": to choose the port, write -port 9090.";
  TerminalRun shown = Shown(argv, "", ignored);
  EXPECT_EQ(shown.text.rfind("Server started at http://10.0.0.5:" + port + "\n", 0), 0u)
      << shown.text;
  EXPECT_NE(shown.text.find("Scan this with the phone's camera to open the remote.\n" + ignored),
            std::string::npos)
      << shown.text;

  std::unique_ptr<Program> piped = Program::StartCommand(argv);
  ASSERT_TRUE(piped->WaitForStdout("Server started at http://10.0.0.5:" + port + "\n"));
  Response r = Exchange(std::stoi(port), "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(piped->Stdout(), "Server started at http://10.0.0.5:" + port + "\n");
  EXPECT_EQ(piped->Stderr(), "");
}

}  // namespace
}  // namespace e2e
