// Threads and CPUs on Windows: thread ids, and the CPUs of the process's
// affinity mask. Windows tells no thread's state cheaply.
#include <windows.h>

#include "platform/process/threads.h"

namespace tavrelin::process {

uint64_t CurrentThreadId() { return GetCurrentThreadId(); }

// Any thread may be waiting.
bool ThreadMayBeWaiting(uint64_t) { return true; }

// GetThreadTimes counts in scheduler ticks (about 15 ms), too coarse.
int64_t ThreadCpuTime(uint64_t) { return -1; }

size_t UsableCpus() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) {
    return 1;
  }
  size_t n = 0;
  for (; process != 0; process &= process - 1) ++n;
  return n;
}

}  // namespace tavrelin::process
