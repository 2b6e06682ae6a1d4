// This process's threads and CPUs, as the server's worker pool asks after
// them (threads_linux.cpp, threads_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrelin::process {

// CurrentThreadId names the calling thread for ThreadMayBeWaiting, which
// tells whether that thread may be waiting (for input, a lock, the disk)
// rather than running or ready to run; where the system cannot tell, it
// says it may.
uint64_t CurrentThreadId();
bool ThreadMayBeWaiting(uint64_t id);
// ThreadCpuTime is the CPU time, in nanoseconds, that the thread `id` has
// run for; -1 where the system does not tell it finely.
int64_t ThreadCpuTime(uint64_t id);

// UsableCpus is how many CPUs this process may run on (its affinity where
// the system tells it); at least 1.
size_t UsableCpus();

}  // namespace tavrelin::process
