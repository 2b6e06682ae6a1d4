// The program's command line: its five options, registered by one function
// that the start-up and the tests share, so that the usage listing and the
// defaults are written down once.
#pragma once

#include <string>

#include "platform/flags/flag_set.h"

namespace tavrelin {

// Options points at the values of the program's options, which live in the
// FlagSet they were registered on.
struct Options {
  bool* debug;
  std::string* port;
  std::string* static_path;
  bool* about;
  bool* version;
};

// RegisterOptions registers the program's options on `set`: "debug",
// "port" (default "80"), "static-path" (default "./static"), "about" and
// "version".
Options RegisterOptions(flags::FlagSet& set);

}  // namespace tavrelin
