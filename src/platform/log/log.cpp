// The process-wide logger (see log.h).
#include "platform/log/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace tavrelin::log {
namespace {

std::atomic<std::FILE*> output{nullptr};
std::mutex output_mu;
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

void WriteLine(std::FILE* out, std::string_view message) {
  char prefix[32];
  FormatPrefix(prefix);
  std::string line(prefix);
  line.append(message);
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  std::lock_guard<std::mutex> lock(output_mu);
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

}  // namespace

void SetOutput(std::FILE* out) { output.store(out); }

bool Enabled() { return output.load() != nullptr; }

void Print(std::string_view message) {
  std::FILE* out = output.load();
  if (out != nullptr) WriteLine(out, message);
}

void Printf(const char* format, ...) {
  std::FILE* out = output.load();
  if (out == nullptr) return;
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string message(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(message.data(), message.size() + 1, format, args);
  va_end(args);
  WriteLine(out, message);
}

void Fatal(std::string_view message) {
  std::FILE* out = output.load();
  WriteLine(out != nullptr ? out : stderr, message);
  if (void (*hook)() = before_fatal_exit.load()) hook();
  std::exit(1);
}

void SetBeforeFatalExit(void (*hook)()) { before_fatal_exit.store(hook); }

}  // namespace tavrelin::log
