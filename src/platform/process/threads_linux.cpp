// Threads and CPUs on Linux: thread ids from gettid, thread states and CPU
// times from /proc, and the CPUs of the affinity mask.
#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/process/threads.h"

namespace tavrelin::process {

uint64_t CurrentThreadId() { return static_cast<uint64_t>(syscall(SYS_gettid)); }

namespace {

// ReadTaskFile reads the start of /proc/self/task/<id>/<name> into `buf`,
// NUL-terminated; false when it cannot.
bool ReadTaskFile(uint64_t id, const char* name, char* buf, size_t size) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%llu/%s", static_cast<unsigned long long>(id),
                name);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n = read(fd, buf, size - 1);
  close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';
  return true;
}

}  // namespace

bool ThreadMayBeWaiting(uint64_t id) {
  // The state is the letter after the parenthesised name in
  // /proc/self/task/<id>/stat; R is running or ready to run.
  char buf[256];
  if (!ReadTaskFile(id, "stat", buf, sizeof buf)) return true;
  const char* paren = std::strrchr(buf, ')');
  return !paren || paren[1] != ' ' || paren[2] != 'R';
}

int64_t ThreadCpuTime(uint64_t id) {
  // The first field of /proc/self/task/<id>/schedstat is the time the
  // thread has run, in nanoseconds.
  char buf[128];
  if (!ReadTaskFile(id, "schedstat", buf, sizeof buf)) return -1;
  int64_t ran = 0;
  auto [end, ec] = std::from_chars(buf, buf + std::strlen(buf), ran);
  return ec == std::errc() && end != buf ? ran : -1;
}

size_t UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int n = CPU_COUNT(&set);
  return n > 0 ? static_cast<size_t>(n) : 1;
}

}  // namespace tavrelin::process
