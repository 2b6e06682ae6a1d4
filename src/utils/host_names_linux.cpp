// OwnHostNames on Linux: the kernel's host name (gethostname) and, when it
// holds a domain, its first label alone; with a domain name set in the
// kernel (getdomainname), the host name under that domain too. No name
// service is asked, so start-up never waits on the network.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/strings/ascii.h"
#include "utils/host_names.h"

namespace tavrelin::utils {
namespace {

// AddName appends `name` in lower case unless it is empty or present.
void AddName(std::vector<std::string>* names, const std::string& name) {
  if (name.empty()) return;
  std::string lower = strings::Lower(name);
  if (std::find(names->begin(), names->end(), lower) == names->end()) names->push_back(lower);
}

}  // namespace

std::vector<std::string> OwnHostNames() {
  std::vector<std::string> names;
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return names;
  std::string host = buf;
  AddName(&names, host);
  std::string label = host.substr(0, host.find('.'));
  AddName(&names, label);

  char domain[256] = {};
  // An unset domain reads as "(none)".
  if (getdomainname(domain, sizeof domain - 1) == 0 && domain[0] != '\0' &&
      std::string(domain) != "(none)") {
    AddName(&names, label + "." + domain);
  }
  return names;
}

}  // namespace tavrelin::utils
