// CompleteFromSystem for Linux: the mime.types files that the system and
// common web servers install, read in order (later entries win).
#include <fstream>
#include <sstream>

#include "platform/http/mime_types.h"

namespace tavrelin::http {

void CompleteFromSystem(TypeTable* table) {
  for (const char* path : {"/etc/mime.types", "/etc/apache2/mime.types", "/etc/apache/mime.types",
                           "/etc/httpd/conf/mime.types"}) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::stringstream text;
    text << in.rdbuf();
    LoadMimeTypesText(text.str(), table);
  }
}

}  // namespace tavrelin::http
