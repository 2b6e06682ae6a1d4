// The QR code of an address the phone can reach: drawn when standard output
// is a terminal, and read back by a real decoder (zbarimg) from a picture of
// what was drawn; drawn only when it fits the terminal's window; on a pipe
// the output stays the start-up line alone.
#include <fcntl.h>
#include <gtest/gtest.h>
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
// In the tests' namespaces the PC has no interface a phone could use but
// where a case gives it one.
constexpr char kNotConnected[] =
    "This PC seems not to be connected to a network: a phone can reach it once it is.";

std::vector<std::string> Lines(std::string text) {
  std::vector<std::string> lines;
  for (size_t pos; (pos = text.find("\r\n")) != std::string::npos; text.erase(0, pos + 2)) {
    lines.push_back(text.substr(0, pos));
  }
  if (!text.empty()) lines.push_back(text);
  return lines;
}

bool IsCodeRow(const std::string& line) { return line.rfind("\x1b[", 0) == 0; }

// Split parts the lines into the code's rows and the text lines, with
// "<code>" where the code stood (twice if its rows were not together).
void Split(const std::vector<std::string>& lines, std::vector<std::string>* rows,
           std::vector<std::string>* text) {
  bool in_code = false;
  for (const std::string& line : lines) {
    if (IsCodeRow(line)) {
      if (!in_code) text->push_back("<code>");
      rows->push_back(line);
    } else {
      text->push_back(line);
    }
    in_code = IsCodeRow(line);
  }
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
    std::string got = RunOnTerminal(c.argv, std::string(kHint) + "\r\n").text;
    std::vector<std::string> rows, text;
    Split(Lines(got), &rows, &text);
    EXPECT_EQ(text, (std::vector<std::string>{"Server started at " + c.address, kNotConnected,
                                              "<code>", kHint}))
        << got;
    std::string image = dir->path() + "/code.pgm";
    int columns = 0;
    ASSERT_EQ(Picture(rows, image, 4, &columns), "") << got;
    EXPECT_LE(columns, 80) << got;
    EXPECT_EQ(Decode(image), c.address + "\n") << got;
  }
}

// The code fits the window or is not drawn (a code cut by the window's edge
// or wrapped is noise to a camera): then a line says how large the window
// must be. The code of http://10.0.0.5:PORT is 33 columns and 17 rows;
// when the start-up line scrolls out of a short window, the line under the
// code names the address.
TEST(QrCodeTest, TheCodeFitsTheWindowOrALineSaysWhatItNeeds) {
  std::unique_ptr<TempDir> dir = StaticDir();
  struct Case {
    unsigned short columns, rows;
    std::string last;  // the line under the code, or the one instead of it
    bool code;
  } cases[] = {
      {80, 24, kHint, true},
      {40, 20, "Scan this with the phone's camera, or open http://10.0.0.5:PORT", true},
      {30, 12, "Widen the window to at least 33 columns to see a QR code of the address.", false},
      {80, 16, "Make the window at least 19 lines tall to see a QR code of the address.", false},
  };
  for (Case& c : cases) {
    std::string port = std::to_string(NextPort());
    std::string address = "http://10.0.0.5:" + port;
    if (size_t at = c.last.find("PORT"); at != std::string::npos) c.last.replace(at, 4, port);
    TerminalOptions window;
    window.columns = static_cast<unsigned short>(c.columns);
    window.rows = static_cast<unsigned short>(c.rows);
    std::string got = RunOnTerminal({BinaryPath(), "-port", port, "-static-path", dir->path()},
                                    c.last + "\r\n", window)
                          .text;
    std::string what = std::to_string(c.columns) + "x" + std::to_string(c.rows) + ": " + got;
    std::vector<std::string> rows, text;
    Split(Lines(got), &rows, &text);
    std::vector<std::string> want = {"Server started at " + address, kNotConnected};
    if (c.code) want.push_back("<code>");
    want.push_back(c.last);
    EXPECT_EQ(text, want) << what;
    if (!c.code) continue;
    std::string image = dir->path() + "/code.pgm";
    int columns = 0;
    ASSERT_EQ(Picture(rows, image, 4, &columns), "") << what;
    EXPECT_LE(columns, c.columns) << what;
    EXPECT_LE(rows.size() + 2, c.rows) << what;  // the code, the line under it, the cursor's row
    EXPECT_EQ(Decode(image), address + "\n") << what;
  }
}

// OnHomeNetwork runs `args` in a network namespace as a PC with Docker has
// it: a bridge docker0 (172.17.0.1, down) listed before the Wi-Fi wlan0
// (192.168.1.20, up with its carrier, the default route); with a sysfs of
// that namespace when `own_sysfs`, else with the machine's, whose devices
// are others (the program then asks the kernel for the flags instead).
std::vector<std::string> OnHomeNetwork(bool own_sysfs, std::vector<std::string> args) {
  std::vector<std::string> argv = {"/usr/bin/unshare", "-n"};
  if (own_sysfs) argv.push_back("-m");
  argv.insert(
      argv.end(),
      {"/bin/sh", "-c",
       std::string("set -e; ip link set lo up;"
                   " ip link add docker0 type bridge; ip addr add 172.17.0.1/16 dev docker0;"
                   " ip link add wlan0 type veth peer name wlan0-ap; ip link set wlan0-ap up;"
                   " ip link set wlan0 up; ip addr add 192.168.1.20/24 dev wlan0;"
                   " ip route add default via 192.168.1.1 dev wlan0;") +
           (own_sysfs ? " mount -t sysfs sysfs /sys;" : "") + " exec \"$@\"",
       "on-home-network", BinaryPath()});
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// The start-up line names docker0's address, as it always has; a terminal
// also gets the address that the phone can reach, in the code and in
// words, and why the other one is not. (A private sysfs needs a mount
// namespace, which a chroot does not give.)
TEST(QrCodeTest, TheCodeHoldsTheAddressOfTheDefaultRoutesNetwork) {
  std::unique_ptr<TempDir> dir = StaticDir();
  for (bool own_sysfs : {true, false}) {
    if (own_sysfs && !PrivateMountNamespaces()) continue;
    std::string port = std::to_string(NextPort());
    std::string what = own_sysfs ? "with its own sysfs: " : "with the machine's sysfs: ";
    std::string got =
        RunOnTerminal(OnHomeNetwork(own_sysfs, {"-port", port, "-static-path", dir->path()}),
                      std::string(kHint) + "\r\n")
            .text;
    std::vector<std::string> rows, text;
    Split(Lines(got), &rows, &text);
    EXPECT_EQ(text, (std::vector<std::string>{
                        "Server started at http://172.17.0.1:" + port,
                        "The phone cannot reach 172.17.0.1 (docker0 is not connected). On this "
                        "network use http://192.168.1.20:" +
                            port + " (wlan0):",
                        "<code>", kHint}))
        << what << got;
    std::string image = dir->path() + "/code.pgm";
    int columns = 0;
    ASSERT_EQ(Picture(rows, image, 4, &columns), "") << what << got;
    EXPECT_EQ(Decode(image), "http://192.168.1.20:" + port + "\n") << what << got;
  }

  std::string port = std::to_string(NextPort());
  // To a pipe, the start-up line alone; a request into the program's
  // namespace shows that it serves, after all it writes at start.
  std::unique_ptr<Program> p =
      Program::StartCommand(OnHomeNetwork(false, {"-port", port, "-static-path", dir->path()}));
  ASSERT_TRUE(p->WaitForStdout("\n"));
  RunResult served =
      RunCommand({"/usr/bin/nsenter", "-t", std::to_string(p->pid()), "-n", "/usr/bin/curl", "-s",
                  "-o", "/dev/null", "-w", "%{http_code}", "--retry", "5", "--retry-connrefused",
                  "--retry-delay", "0", "http://127.0.0.1:" + port + "/"});
  EXPECT_EQ(served.out, "200") << served.err;
  EXPECT_EQ(p->Stdout(), "Server started at http://172.17.0.1:" + port + "\n");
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
  EXPECT_EQ(RunOnTerminal({BinaryPath(), "-version"}, "\n").text, "Tavrelin v0.1\r\n");
}

}  // namespace
}  // namespace e2e
