// The process-wide logger (see log.h).
#include "platform/log/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace tavrelin::log {
namespace {

// output_mu guards the output stream, so that each line is written whole;
// enabled mirrors whether there is one, for the checks that take no lock.
Mutex output_mu;
std::FILE* output GUARDED_BY(output_mu) = nullptr;
std::atomic<bool> enabled{false};
// before_fatal_exit is called by Fatal after its line, before the process ends.
std::atomic<void (*)()> before_fatal_exit{nullptr};

// FormatPrefix writes "YYYY/MM/DD HH:MM:SS " for the local time into buf.
void FormatPrefix(char (&buf)[32]) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S ", &local);
}

// WriteLine writes one line to the output, or to `fallback` when there is
// none (null: the line is dropped).
void WriteLine(std::string_view message, std::FILE* fallback) {
  char prefix[32];
  FormatPrefix(prefix);
  std::string line(prefix);
  line.append(message);
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  MutexLock lock(&output_mu);
  std::FILE* out = output != nullptr ? output : fallback;
  if (out == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

}  // namespace

void SetOutput(std::FILE* out) {
  MutexLock lock(&output_mu);
  output = out;
  enabled.store(out != nullptr);
}

bool Enabled() { return enabled.load(); }

void Print(std::string_view message) {
  if (Enabled()) WriteLine(message, nullptr);
}

void Printf(const char* format, ...) {
  if (!Enabled()) return;
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string message(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(message.data(), message.size() + 1, format, args);
  va_end(args);
  WriteLine(message, nullptr);
}

void Fatal(std::string_view message) {
  WriteLine(message, stderr);
  if (void (*hook)() = before_fatal_exit.load()) hook();
  std::exit(1);
}

void SetBeforeFatalExit(void (*hook)()) { before_fatal_exit.store(hook); }

}  // namespace tavrelin::log
