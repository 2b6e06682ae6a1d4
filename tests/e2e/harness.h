// Harness for the end-to-end tests: starts the real program, captures its
// standard output and error, and speaks raw HTTP to it over sockets.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// BinaryPath is the program under test (environment TAVRELIN_BIN).
std::string BinaryPath();

// Program is one running instance of the program under test.
class Program {
 public:
  // Start runs the program with `args` (argv[0] is added) in `cwd` (the
  // current directory when empty).
  static std::unique_ptr<Program> Start(const std::vector<std::string>& args,
                                        const std::string& cwd = "");
  // StartCommand runs `argv` as given (argv[0] is the program's path).
  static std::unique_ptr<Program> StartCommand(const std::vector<std::string>& argv,
                                               const std::string& cwd = "");
  ~Program();  // kills the program if it still runs

  // WaitForStdout waits until standard output holds `needle`.
  bool WaitForStdout(std::string_view needle, std::chrono::milliseconds timeout = 10s);
  std::string Stdout();
  std::string Stderr();
  // Wait waits for the exit and returns the status (-1 on time-out, 128+n
  // for a signal).
  int Wait(std::chrono::milliseconds timeout = 10s);
  void Kill();
  // pid is the process's id (that of the program itself when a shell
  // started it with exec).
  pid_t pid() const { return pid_; }

 private:
  Program() = default;
  void Pump(int fd, std::string* sink);
  bool WaitFor(const std::string* sink, std::string_view needle, std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int status_ = -1;
  std::mutex mu_;
  std::condition_variable cv_;
  std::string out_, err_;
  std::thread out_thread_, err_thread_;
};

// RunResult is what one finished run wrote and its exit status (-1 when it
// could not start or did not end in time).
struct RunResult {
  int status = -1;
  std::string out, err;
};
// RunCommand runs `argv` as given (argv[0] is the program's path), waits for
// it to end and reports what it wrote.
RunResult RunCommand(const std::vector<std::string>& argv, const std::string& cwd = "");
// TerminalOptions are how RunOnTerminal sets the program up: its folder (the
// current one when empty), the terminal's window size (none when 0), and
// whether standard error goes to the terminal too or to /dev/null.
struct TerminalOptions {
  std::string cwd;
  unsigned short columns = 0, rows = 0;
  bool stderr_on_terminal = false;
};
// TerminalRun is what the terminal received, with its line ends as a
// terminal sends them ("\r\n"), and the exit status (-1 when the program
// was stopped: it showed `until`, or did not end within 20 seconds).
struct TerminalRun {
  std::string text;
  int status = -1;
};
// RunOnTerminal runs `argv` (argv[0] looked up on the PATH unless it holds
// a slash) with standard output on a new pseudo terminal and standard input
// from /dev/null, until the terminal shows `until` (when not empty) or the
// program ends.
TerminalRun RunOnTerminal(const std::vector<std::string>& argv, const std::string& until,
                          const TerminalOptions& options = {});
// RunProgram is RunCommand for the program under test with `args`.
RunResult RunProgram(const std::vector<std::string>& args, const std::string& cwd = "");
// RunInEmptyNamespace runs the program with `args` in a network namespace of
// its own that holds nothing but a loopback device, up or down.
RunResult RunInEmptyNamespace(const std::vector<std::string>& args, bool loopback_up);

// PrivateMountNamespaces tells whether `unshare -m` can make a mount
// namespace whose mounts stay in it (not inside a chroot, whose root is no
// mount point).
bool PrivateMountNamespaces();

// Response is one HTTP answer as read off the wire.
struct Response {
  std::string status_line;
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // as sent
  std::string body;                                          // de-chunked
  bool chunked = false;
  // Header returns the first value of `name` (letter case ignored), or "".
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

// Connection is a client socket to the program.
class Connection {
 public:
  // Connect retries for a while, until the program has opened its port.
  static std::unique_ptr<Connection> Connect(int port, const std::string& host = "127.0.0.1");
  ~Connection();
  bool Send(std::string_view bytes);
  // ReadResponse reads one answer; `head_request` says it has no body.
  // Returns false when the connection ended before a whole answer came.
  bool ReadResponse(Response* out, bool head_request = false);
  // WaitClosed reads (and drops) until the peer closes and tells whether it
  // did within the timeout.
  bool WaitClosed(std::chrono::milliseconds timeout = 5s);

 private:
  bool Fill(std::chrono::milliseconds timeout);
  int fd_ = -1;
  std::string buf_;
};

// Exchange sends one request on a fresh connection and reads one answer.
Response Exchange(int port, std::string_view request, bool head_request = false);
// PostKey sends a key command to /api.
Response PostKey(int port, std::string_view body,
                 std::string_view content_type = "application/json");

// TempDir is a directory removed with everything inside when it goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  // Write creates `relative` (and its parent directories) holding `content`.
  void Write(const std::string& relative, std::string_view content) const;
  void Mkdir(const std::string& relative) const;

 private:
  std::string path_;
};

// StaticDir makes a static directory whose template/index.html holds `page`.
std::unique_ptr<TempDir> StaticDir(std::string_view page = "<!DOCTYPE html><p>remote</p>\n");

// NextPort is a port that no other test of this run uses.
int NextPort();

// Served is a program started in debug mode on a port with a static
// directory, ready for requests.
struct Served {
  std::unique_ptr<TempDir> dir;
  std::unique_ptr<Program> program;
  int port = 0;
};
Served Serve(std::vector<std::string> extra_args = {}, std::unique_ptr<TempDir> dir = nullptr);

// TraceLines returns the keyboard events the trace build wrote to standard
// error, one "keybd_event(...)" line each.
std::vector<std::string> TraceLines(const std::string& stderr_text);

}  // namespace e2e
