// Where this program runs: on which system, and whether it is the one the
// Debian package installed, whose package sets up the rest (the page, the
// port, /dev/uinput). What the start's hints advise depends on both.
#pragma once

namespace tavrelin::utils {

// kPackagedProgram is where the package puts the program itself; the
// command on the PATH runs it.
inline constexpr char kPackagedProgram[] = "/usr/lib/tavrelin/tavrelin";

// RunsOnWindows tells whether this is the Windows program.
bool RunsOnWindows();

// IsPackagedProgram tells whether the running program is kPackagedProgram
// (never on Windows).
bool IsPackagedProgram();

}  // namespace tavrelin::utils
