// OwnHostNames: the names the operating system gives this PC, the names by
// which a browser on the local network may reach it (host_names_linux.cpp,
// host_names_win32.cpp).
#pragma once

#include <string>
#include <vector>

namespace tavrelin::utils {

// OwnHostNames returns the PC's host name alone and with its domain, as the
// system reports them, in lower case and without duplicates; a name the
// system cannot tell is left out, so the list may be empty.
std::vector<std::string> OwnHostNames();

}  // namespace tavrelin::utils
