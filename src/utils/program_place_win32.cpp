// Where the Windows program runs (see program_place.h): there is no package.
#include "utils/program_place.h"

namespace tavrelin::utils {

bool RunsOnWindows() { return true; }

bool IsPackagedProgram() { return false; }

}  // namespace tavrelin::utils
