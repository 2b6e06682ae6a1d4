// SetBinaryStdio on Linux: streams are binary already.
#include "platform/log/stdio_mode.h"

namespace tavrelin::log {

void SetBinaryStdio() {}

}  // namespace tavrelin::log
