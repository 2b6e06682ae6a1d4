// ReadText: the whole of a small Linux system file (/proc, /sys, /etc, /run)
// read as text, for the readers of the network's settings and state.
#pragma once

#include <string>

namespace tavrelin::utils {

// ReadText is the whole of the file at `path`, or what could be read of it
// ("" for none): sysfs refuses some reads, such as the carrier of a device
// that is down, and a missing file is no fault to these readers.
std::string ReadText(const std::string& path);

}  // namespace tavrelin::utils
