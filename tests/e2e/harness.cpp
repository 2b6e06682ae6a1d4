// End-to-end harness (see harness.h).
#include "harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {
namespace fs = std::filesystem;

// When the variable is unset, the bare name has no slash, so execvp in StartCommand looks it up on
// PATH.
std::string BinaryPath() {
  const char* p = std::getenv("TAVRELIN_BIN");
  return p ? p : "tavrelin";
}

std::unique_ptr<Program> Program::Start(const std::vector<std::string>& args,
                                        const std::string& cwd) {
  std::vector<std::string> argv{BinaryPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return StartCommand(argv, cwd);
}

std::unique_ptr<Program> Program::StartCommand(const std::vector<std::string>& command,
                                               const std::string& cwd) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return nullptr;
  // execvp wants writable, null-terminated char pointers, so the arguments are copied first. The
  // pointers stay valid only while argv_storage is left unchanged. Building both vectors before
  // the fork leaves the child no allocation to do.
  std::vector<std::string> argv_storage = command;
  std::vector<char*> argv;
  for (std::string& a : argv_storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) return nullptr;
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    // A failed chdir or execvp does not surface as a null Program: the child ends with status 127,
    // which Wait reports. _exit skips the exit handlers and stdio buffers the child inherited from
    // the test process.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // The parent must drop its copies of the write ends. While one stays open, read in Pump never
  // reports end of file, and the joins in Wait would block.
  close(out[1]);
  close(err[1]);
  std::unique_ptr<Program> p(new Program());
  p->pid_ = pid;
  // Each stream has its own thread, so a full pipe on one cannot stall the program while the other
  // is being read. The threads hold a raw pointer, which stays valid because the destructor joins
  // them before the members go away. Pump takes over the descriptor and closes it.
  p->out_thread_ = std::thread([raw = p.get(), fd = out[0]] { raw->Pump(fd, &raw->out_); });
  p->err_thread_ = std::thread([raw = p.get(), fd = err[0]] { raw->Pump(fd, &raw->err_); });
  return p;
}

void Program::Pump(int fd, std::string* sink) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    // The lock is taken only after read returns, so a silent program never keeps Stdout, Stderr or
    // WaitFor waiting for it.
    std::lock_guard<std::mutex> lock(mu_);
    sink->append(buf, static_cast<size_t>(n));
    cv_.notify_all();
  }
  close(fd);
}

Program::~Program() {
  // Killing comes first because it normally makes the pumps see end of file. If Wait has already
  // reaped the program, Kill does nothing and the threads are already joined. The joins below
  // matter when Wait timed out inside Kill, since destroying a joinable std::thread terminates the
  // process.
  Kill();
  if (out_thread_.joinable()) out_thread_.join();
  if (err_thread_.joinable()) err_thread_.join();
}

bool Program::WaitFor(const std::string* sink, std::string_view needle,
                      std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mu_);
  // The predicate searches everything captured so far, so text that arrived before the call counts
  // too. The lock is released while waiting, which lets Pump append.
  return cv_.wait_for(lock, timeout, [&] { return sink->find(needle) != std::string::npos; });
}

bool Program::WaitForStdout(std::string_view needle, std::chrono::milliseconds timeout) {
  return WaitFor(&out_, needle, timeout);
}

std::string Program::Stdout() {
  std::lock_guard<std::mutex> lock(mu_);
  return out_;
}

std::string Program::Stderr() {
  std::lock_guard<std::mutex> lock(mu_);
  return err_;
}

int Program::Wait(std::chrono::milliseconds timeout) {
  // A negative pid_ means the exit was already collected, so repeated calls return the stored
  // status. It also keeps waitpid from being called with -1, which would match any child.
  if (pid_ < 0) return status_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int st = 0;
    // WNOHANG with short sleeps is what makes the time limit possible. On a time-out pid_ stays
    // set, so the caller can wait again or call Kill.
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      // A program ended by SIGKILL (9) yields 128 + 9 = 137.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      // Let the pumps drain what the program wrote before it ended.
      if (out_thread_.joinable()) out_thread_.join();
      if (err_thread_.joinable()) err_thread_.join();
      return status_;
    }
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(5ms);
  }
}

void Program::Kill() {
  if (pid_ < 0) return;
  kill(pid_, SIGKILL);
  // Waiting after the signal reaps the child and resets pid_, so a second Kill does nothing.
  Wait(10s);
}

TerminalRun RunOnTerminal(const std::vector<std::string>& argv, const std::string& until,
                          const TerminalOptions& options) {
  TerminalRun run;
  winsize size{};
  size.ws_col = options.columns;
  size.ws_row = options.rows;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return {"openpty failed", -1};
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(slave, 1);
    dup2(options.stderr_on_terminal ? slave : null, 2);
    close(master);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(slave);
  auto deadline = std::chrono::steady_clock::now() + 20s;
  auto shown = [&] { return !until.empty() && run.text.find(until) != std::string::npos; };
  while (!shown() && std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // the program ended and closed the terminal
    run.text.append(buf, static_cast<size_t>(n));
  }
  // A program that closed the terminal may still be ending (a sanitizer's
  // checks at exit): it gets until the deadline. One that showed `until`
  // is stopped at once.
  int status = 0;
  pid_t ended = 0;
  while (!shown() && (ended = waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  if (ended == pid && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  } else if (ended != pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(master);
  return run;
}

RunResult RunCommand(const std::vector<std::string>& argv, const std::string& cwd) {
  RunResult result;
  std::unique_ptr<Program> p = Program::StartCommand(argv, cwd);
  if (!p) return result;
  // On a time-out the status is -1 and the output is whatever had arrived by then; p's destructor
  // then kills the program.
  result.status = p->Wait(20s);
  result.out = p->Stdout();
  result.err = p->Stderr();
  return result;
}

RunResult RunProgram(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv{BinaryPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv, cwd);
}

// The second "sh" becomes $0 of the script, so "$@" expands to the binary and its arguments
// without further quoting. exec replaces the shell, so the exit status is the program's own. A new
// network namespace starts with loopback down, hence the ip command only for the "up" case.
RunResult RunInEmptyNamespace(const std::vector<std::string>& args, bool loopback_up) {
  // Root needs no user namespace (and gets none inside a chroot).
  std::vector<std::string> argv{"unshare",
                                geteuid() == 0 ? "-n" : "-rn",
                                "sh",
                                "-c",
                                loopback_up ? "ip link set lo up && exec \"$@\"" : "exec \"$@\"",
                                "sh",
                                BinaryPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv);
}

bool PrivateMountNamespaces() {
  static const bool can = RunCommand({"/usr/bin/unshare", "-m", "/bin/true"}).status == 0;
  return can;
}

std::string Response::Header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    // The sizes are compared first because strncasecmp looks at k.size() characters only; without
    // that check "Content" would match "Content-Length".
    if (k.size() == name.size() && strncasecmp(k.data(), name.data(), k.size()) == 0) return v;
  }
  return "";
}

bool Response::HasHeader(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (k.size() == name.size() && strncasecmp(k.data(), name.data(), k.size()) == 0) return true;
  }
  return false;
}

std::unique_ptr<Connection> Connection::Connect(int port, const std::string& host) {
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    // Every attempt uses a new socket, and a failed one is closed before the next try. After ten
    // seconds without success the caller gets null.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      auto c = std::unique_ptr<Connection>(new Connection());
      c->fd_ = fd;
      return c;
    }
    close(fd);
    std::this_thread::sleep_for(20ms);
  }
  return nullptr;
}

Connection::~Connection() {
  if (fd_ >= 0) close(fd_);
}

bool Connection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // send may accept only part of the bytes, so the loop continues with the rest. MSG_NOSIGNAL
    // turns a write to a closed connection into an error return instead of a SIGPIPE that would
    // end the test process.
    ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Appends the result of one recv to buf_. False covers a time-out, an error and a closed peer
// alike.
bool Connection::Fill(std::chrono::milliseconds timeout) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char buf[65536];
  ssize_t n = recv(fd_, buf, sizeof buf, 0);
  if (n <= 0) return false;
  buf_.append(buf, static_cast<size_t>(n));
  return true;
}

// Bytes are consumed from buf_ only as far as this answer reaches. Anything received beyond it
// stays there and is where the next call on the same connection starts.
bool Connection::ReadResponse(Response* out, bool head_request) {
  *out = Response();
  size_t end;
  while ((end = buf_.find("\r\n\r\n")) == std::string::npos) {
    if (!Fill(10s)) return false;
  }
  std::string head = buf_.substr(0, end);
  buf_.erase(0, end + 4);
  std::istringstream lines(head);
  std::string line;
  std::getline(lines, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  out->status_line = line;
  // In "HTTP/1.1 404 Not Found" the code starts at offset 9 and ends at length 12; atoi stops at
  // the space after it. A shorter line leaves the status at 0.
  if (line.size() >= 12) out->status = std::atoi(line.c_str() + 9);
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    out->headers.emplace_back(line.substr(0, colon), value);
  }
  // These answers end with their headers, even if a Content-Length is present. Waiting for a body
  // would run into the time-out.
  bool bodiless = head_request || out->status == 204 || out->status == 304 ||
                  (out->status >= 100 && out->status < 200);
  if (bodiless) return true;
  if (out->Header("Transfer-Encoding") == "chunked") {
    out->chunked = true;
    for (;;) {
      size_t eol;
      while ((eol = buf_.find("\r\n")) == std::string::npos) {
        if (!Fill(10s)) return false;
      }
      // The size is hexadecimal and strtoul stops at the first other character, so "1a\r\n" gives
      // 26.
      size_t size = std::strtoul(buf_.c_str(), nullptr, 16);
      buf_.erase(0, eol + 2);
      if (size == 0) {
        while ((eol = buf_.find("\r\n")) == std::string::npos) {
          if (!Fill(10s)) return false;
        }
        buf_.erase(0, eol + 2);
        return true;
      }
      // The extra 2 is the CRLF after the data. For "5\r\nhello\r\n" this waits for 7 bytes,
      // appends 5 and drops 7.
      while (buf_.size() < size + 2) {
        if (!Fill(10s)) return false;
      }
      out->body.append(buf_, 0, size);
      buf_.erase(0, size + 2);
    }
  }
  if (out->HasHeader("Content-Length")) {
    size_t length = std::strtoul(out->Header("Content-Length").c_str(), nullptr, 10);
    while (buf_.size() < length) {
      if (!Fill(10s)) return false;
    }
    out->body = buf_.substr(0, length);
    buf_.erase(0, length);
    return true;
  }
  // With neither length nor chunks, the body runs until the peer closes. Ten seconds of silence
  // end it the same way.
  while (Fill(10s)) {
  }
  out->body = std::move(buf_);
  buf_.clear();
  return true;
}

bool Connection::WaitClosed(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd_, POLLIN, 0};
    // Polling in slices of 50 ms lets the loop recheck the deadline. Pending data has to be read
    // first, because the close shows up only behind it, as a recv of 0; an error counts as closed
    // too.
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[65536];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return true;
  }
  return false;
}

Response Exchange(int port, std::string_view request, bool head_request) {
  Response r;
  std::unique_ptr<Connection> c = Connection::Connect(port);
  // A failed connect or send leaves the default Response, so callers see status 0.
  if (!c || !c->Send(request)) return r;
  c->ReadResponse(&r, head_request);
  return r;
}

Response PostKey(int port, std::string_view body, std::string_view content_type) {
  std::string req = "POST /api HTTP/1.1\r\nHost: x\r\n";
  // An empty content_type leaves the header out altogether rather than sending it empty.
  if (!content_type.empty()) req += "Content-Type: " + std::string(content_type) + "\r\n";
  req += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  req += body;
  return Exchange(port, req);
}

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "tavrelin-e2e-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the pointer it
  // returns points into tmpl.
  char* made = mkdtemp(tmpl.data());
  path_ = made ? made : tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing, which a destructor must not
  // do.
  fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& relative, std::string_view content) const {
  fs::path p = fs::path(path_) / relative;
  fs::create_directories(p.parent_path());
  // The temporary stream is closed at the end of the statement, so the content is written out
  // before Write returns.
  std::ofstream(p, std::ios::binary) << content;
}

void TempDir::Mkdir(const std::string& relative) const {
  fs::create_directories(fs::path(path_) / relative);
}

std::unique_ptr<TempDir> StaticDir(std::string_view page) {
  auto dir = std::make_unique<TempDir>();
  dir->Write("template/index.html", page);
  return dir;
}

int NextPort() {
  // Every test gets a port of its own, so that no answer can come from a
  // program an earlier test left behind.
  static std::atomic<int> next_port{18080};
  return next_port++;
}

Served Serve(std::vector<std::string> extra_args, std::unique_ptr<TempDir> dir) {
  Served s;
  s.dir = dir ? std::move(dir) : StaticDir();
  s.port = NextPort();
  std::vector<std::string> args{"-debug", "-port", std::to_string(s.port), "-static-path",
                                s.dir->path()};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  s.program = Program::Start(args);
  if (s.program) s.program->WaitForStdout("Server started at");
  return s;
}

std::vector<std::string> TraceLines(const std::string& stderr_text) {
  std::vector<std::string> lines;
  std::istringstream in(stderr_text);
  std::string line;
  while (std::getline(in, line)) {
    // rfind with position 0 can match only at the start of the line, so log lines that merely
    // contain the text are skipped.
    if (line.rfind("keybd_event(", 0) == 0) lines.push_back(line);
  }
  return lines;
}

}  // namespace e2e
