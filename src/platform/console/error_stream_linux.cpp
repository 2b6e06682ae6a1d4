// Standard error as a Linux terminal (see error_stream.h).
#include <unistd.h>

#include <cstdio>

#include "platform/console/error_stream.h"

namespace tavrelin::console {

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void WriteErrorLine(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace tavrelin::console
