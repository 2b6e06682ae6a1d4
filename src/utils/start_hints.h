// What a failed or doubtful start tells a user on a terminal, under the
// program's own lines: the usual causes of a failed start (a port that is
// refused or taken, the page's templates not found, no local network), words
// of the command line that were ignored, and keys that cannot be pressed,
// each with what to do about it. Pure functions of what start-up knows; the
// caller decides whether there is a terminal to show them on.
#pragma once

#include <string>
#include <vector>

namespace tavrelin::utils {

// StartStep is the step of the start that failed.
enum class StartStep {
  kAddress,  // finding the PC's private address
  kApp,      // making the web application: the key and the page's templates
  kListen,   // opening the port
};

// StartFacts is what the hints speak of.
struct StartFacts {
  bool windows = false;   // the program runs on Windows
  bool packaged = false;  // the program is the one the Debian package installed
  std::string port;       // the -port value, as written
  // static_path_given: -static-path names a folder of the user's choice
  // rather than the default "static" of the folder Tavrelin was started in.
  bool static_path_given = false;
  std::string template_dir;         // where the templates were looked for, absolute
  bool template_dir_found = false;  // that folder is there
};

// FailureHints are the lines that follow the failure `error` of `step`:
// the likely cause and its remedy in one or two lines, or none when the
// failure is not a usual one.
std::vector<std::string> FailureHints(StartStep step, const std::string& error,
                                      const StartFacts& facts);

// IgnoredWordsHint is the line that says that `ignored`, the arguments after
// the options, were ignored, and what was probably meant ("8080": write
// -port 8080); empty when nothing was ignored.
std::string IgnoredWordsHint(const std::vector<std::string>& ignored);

// KeysHint is the line shown at start when no keyboard back-end can press
// keys: `reason`, the text a key command is answered with, and what fixes it
// (with the package, logging in again; otherwise setting up /dev/uinput,
// the only way on Wayland).
std::string KeysHint(const std::string& reason, bool packaged, bool wayland);

}  // namespace tavrelin::utils
