// WriteToStandardError on Windows: _write on the C runtime's standard-error
// descriptor, in binary mode so that "\n" is not turned into "\r\n".
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "keys/backends/stderr_output.h"

namespace tavrelin::keys {

void WriteToStandardError(std::string_view text) {
  int fd = _fileno(stderr);
  // The mode is set before every write, not once: whoever re-points the
  // descriptor (a test capturing the output, say) brings its own mode along.
  _setmode(fd, _O_BINARY);
  while (!text.empty()) {
    int n = _write(fd, text.data(), static_cast<unsigned>(text.size()));
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace tavrelin::keys
