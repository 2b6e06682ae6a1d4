// The start-up address's QR code: drawn when standard output is a terminal,
// and read back by a real decoder (zbarimg) from a picture of what was
// drawn; on a pipe the output stays the start-up line alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {
namespace {

constexpr char kHint[] = "Scan this with the phone's camera to open the remote.";

// RunOnTerminal runs `argv` with its standard output on a new pseudo
// terminal and returns what the terminal received until `until` showed or
// the program ended (line ends as the terminal sends them, "\r\n").
std::string RunOnTerminal(const std::vector<std::string>& argv, const std::string& until,
                          const std::string& cwd) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "openpty failed";
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(slave, 1);
    dup2(null, 2);
    close(master);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(slave);
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (got.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // the program ended and closed the terminal
    got.append(buf, static_cast<size_t>(n));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  return got;
}

std::vector<std::string> Lines(std::string text) {
  std::vector<std::string> lines;
  for (size_t pos; (pos = text.find("\r\n")) != std::string::npos; text.erase(0, pos + 2)) {
    lines.push_back(text.substr(0, pos));
  }
  if (!text.empty()) lines.push_back(text);
  return lines;
}

// Picture turns the code's rows, as the terminal got them, into a grey
// image file (PGM) with each module `scale` pixels square: a half block's
// drawn part dark, the rest light, as a terminal paints black on white.
// Returns "" when a row holds anything but the colours and half blocks.
std::string Picture(const std::vector<std::string>& rows, const std::string& path, int scale,
                    int* columns) {
  const std::string set = "\x1b[30;47m", reset = "\x1b[0m";
  std::vector<std::vector<bool>> modules;  // true: dark
  *columns = 0;
  for (const std::string& row : rows) {
    if (row.rfind(set, 0) != 0 || row.size() < set.size() + reset.size() ||
        row.compare(row.size() - reset.size(), reset.size(), reset) != 0) {
      return "row without its colours: " + row;
    }
    std::string cells = row.substr(set.size(), row.size() - set.size() - reset.size());
    std::vector<bool> top, bottom;
    for (size_t i = 0; i < cells.size();) {
      if (cells[i] == ' ') {
        top.push_back(false), bottom.push_back(false), i += 1;
      } else if (cells.compare(i, 3, "\u2580") == 0) {
        top.push_back(true), bottom.push_back(false), i += 3;
      } else if (cells.compare(i, 3, "\u2584") == 0) {
        top.push_back(false), bottom.push_back(true), i += 3;
      } else if (cells.compare(i, 3, "\u2588") == 0) {
        top.push_back(true), bottom.push_back(true), i += 3;
      } else {
        return "unexpected character in: " + row;
      }
    }
    *columns = std::max(*columns, static_cast<int>(top.size()));
    modules.push_back(top);
    modules.push_back(bottom);
  }
  int width = *columns * scale, height = static_cast<int>(modules.size()) * scale;
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << width << " " << height << "\n255\n";
  for (int y = 0; y < height; ++y) {
    const std::vector<bool>& line = modules[static_cast<size_t>(y / scale)];
    for (int x = 0; x < width; ++x) {
      size_t m = static_cast<size_t>(x / scale);
      out.put(m < line.size() && line[m] ? '\0' : '\xff');
    }
  }
  return "";
}

// Decode reads the QR codes of an image with zbarimg; "" when none is read.
std::string Decode(const std::string& image) {
  RunResult r = RunCommand({"/bin/sh", "-c", "exec zbarimg --nodbus --quiet --raw \"$0\"", image});
  if (r.status == 127) ADD_FAILURE() << "zbarimg is missing (zbar-tools): " << r.err;
  return r.out;
}

// A namespace of its own gives the program another private address.
std::vector<std::string> WithAddress(const std::string& cidr, std::vector<std::string> args) {
  std::vector<std::string> argv = {"/usr/bin/unshare",
                                   "-n",
                                   "/bin/sh",
                                   "-c",
                                   "ip link set lo up && ip addr add \"$0\" dev lo && exec \"$@\"",
                                   cidr,
                                   BinaryPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

TEST(QrCodeTest, TerminalShowsACodeThatReadsAsTheAddress) {
  std::unique_ptr<TempDir> dir = StaticDir();
  struct Case {
    std::vector<std::string> argv;
    std::string address;
  } cases[] = {
      {{BinaryPath(), "-port", "18401", "-static-path", dir->path()}, "http://10.0.0.5:18401"},
      // The longest address of numbers, and one with a port named by its
      // service (clc-build-daemon is 8990), which needs a larger code.
      {WithAddress("192.168.255.254/16", {"-port", "65535", "-static-path", dir->path()}),
       "http://192.168.255.254:65535"},
      {WithAddress("192.168.255.254/16",
                   {"-port", "clc-build-daemon", "-static-path", dir->path()}),
       "http://192.168.255.254:clc-build-daemon"},
  };
  for (const Case& c : cases) {
    std::string got = RunOnTerminal(c.argv, std::string(kHint) + "\r\n", "");
    std::vector<std::string> lines = Lines(got);
    ASSERT_GE(lines.size(), 3u) << got;
    EXPECT_EQ(lines.front(), "Server started at " + c.address);
    EXPECT_EQ(lines.back(), kHint);
    std::vector<std::string> rows(lines.begin() + 1, lines.end() - 1);
    std::string image = dir->path() + "/code.pgm";
    int columns = 0;
    ASSERT_EQ(Picture(rows, image, 4, &columns), "") << got;
    EXPECT_LE(columns, 80) << got;
    EXPECT_EQ(Decode(image), c.address + "\n") << got;
  }
}

// Not on a terminal the output is the start-up line alone. The program
// answers a request only once it serves, after anything it writes at start.
TEST(QrCodeTest, PipeGetsTheStartupLineAlone) {
  std::unique_ptr<TempDir> dir = StaticDir();
  std::unique_ptr<Program> p = Program::Start({"-port", "18402", "-static-path", dir->path()});
  ASSERT_TRUE(p->WaitForStdout("\n"));
  Response r = Exchange(18402, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(p->Stdout(), "Server started at http://10.0.0.5:18402\n");
}

// The answers that end at once draw nothing on a terminal either.
TEST(QrCodeTest, VersionOnATerminalIsItsLineAlone) {
  EXPECT_EQ(RunOnTerminal({BinaryPath(), "-version"}, "\n", ""), "Tavrelin v0.1\r\n");
}

}  // namespace
}  // namespace e2e
