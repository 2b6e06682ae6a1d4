// SetBinaryStdio on Windows: switches stdout and stderr to binary mode.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/log/stdio_mode.h"

namespace tavrelin::log {

void SetBinaryStdio() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace tavrelin::log
