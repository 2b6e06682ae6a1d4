// The Debian package's command `tavrelin` (/usr/bin/tavrelin): runs the
// program, /usr/lib/tavrelin/tavrelin, with the package's page in front of
// the user's own arguments, so that `tavrelin` alone serves it. An option
// given twice keeps its last value, so a -static-path of the user's still
// wins. The program is started under the name this command was started by,
// so that its usage listing names the command as typed. The program, not
// this command, holds the capability that opens port 80 (the postinst gives
// it), so nothing here runs with more than the user's rights.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr char kProgram[] = "/usr/lib/tavrelin/tavrelin";
constexpr char kStaticOption[] = "-static-path";
constexpr char kStaticPath[] = "/usr/share/tavrelin/static";

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  args.push_back(argc > 0 ? argv[0] : const_cast<char*>("tavrelin"));
  args.push_back(const_cast<char*>(kStaticOption));
  args.push_back(const_cast<char*>(kStaticPath));
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(kProgram, args.data());
  std::fprintf(stderr, "tavrelin: cannot run %s: %s\n", kProgram, std::strerror(errno));
  return 127;
}
