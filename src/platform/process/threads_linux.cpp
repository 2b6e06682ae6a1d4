// Threads and CPUs on Linux: thread ids from gettid, thread states and CPU
// times from /proc, and the CPUs of the affinity mask.
#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/process/threads.h"

namespace tavrelin::process {

uint64_t CurrentThreadId() { return static_cast<uint64_t>(syscall(SYS_gettid)); }

bool ThreadMayBeWaiting(uint64_t id) {
  // The state is the letter after the parenthesised name in
  // /proc/self/task/<id>/stat; R is running or ready to run.
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%llu/stat",
                static_cast<unsigned long long>(id));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char buf[256];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return true;
  buf[n] = '\0';
  const char* paren = std::strrchr(buf, ')');
  return !paren || paren[1] != ' ' || paren[2] != 'R';
}

int64_t ThreadCpuTime(uint64_t id) {
  // The first field of /proc/self/task/<id>/schedstat is the time the
  // thread has run, in nanoseconds.
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%llu/schedstat",
                static_cast<unsigned long long>(id));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char buf[128];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return -1;
  buf[n] = '\0';
  int64_t ran = 0;
  int digits = 0;
  for (const char* c = buf; *c >= '0' && *c <= '9' && digits < 18; ++c, ++digits) {
    ran = ran * 10 + (*c - '0');
  }
  return digits > 0 ? ran : -1;
}

size_t UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int n = CPU_COUNT(&set);
  return n > 0 ? static_cast<size_t>(n) : 1;
}

}  // namespace tavrelin::process
