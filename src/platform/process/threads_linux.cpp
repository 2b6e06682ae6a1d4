// Threads and CPUs on Linux: thread ids from gettid, thread states from
// /proc, and the CPUs of the affinity mask.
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

size_t UsableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int n = CPU_COUNT(&set);
  return n > 0 ? static_cast<size_t>(n) : 1;
}

}  // namespace tavrelin::process
