// Path conventions on Linux (see path.h): "/" and no volumes.
#include "platform/fs/path.h"

namespace tavrelin::fs {

const char kSeparator = '/';

std::string_view VolumeName(std::string_view) { return {}; }

}  // namespace tavrelin::fs
