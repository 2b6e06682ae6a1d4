// RegisterOptions (see options.h).
#include "options.h"

namespace tavrelin {

Options RegisterOptions(flags::FlagSet& set) {
  Options o;
  o.debug = set.Bool("debug", false, "Enable debug mode");
  o.port = set.String("port", "80", "Port to run the server on");
  o.static_path = set.String("static-path", "./static", "Path to the directory with static files");
  o.about = set.Bool("about", false, "Show information about this program");
  o.version = set.Bool("version", false, "Show the version of the program");
  return o;
}

}  // namespace tavrelin
