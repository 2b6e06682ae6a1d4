// SetBinaryStdio makes standard output and error write "\n" as it stands. On
// Windows the C runtime would otherwise turn every "\n" into "\r\n".
#pragma once

namespace tavrelin::log {

void SetBinaryStdio();

}  // namespace tavrelin::log
