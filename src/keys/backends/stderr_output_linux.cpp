// WriteToStandardError on Linux: write(2) on descriptor 2.
#include <unistd.h>

#include <cerrno>

#include "keys/backends/stderr_output.h"

namespace tavrelin::keys {

void WriteToStandardError(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace tavrelin::keys
