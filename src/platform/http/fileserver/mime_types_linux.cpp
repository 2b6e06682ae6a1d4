// CompleteFromSystem for Linux: the mime.types files that the system and
// common web servers install, read in order (later entries win).
#include "platform/fs/env.h"
#include "platform/fs/read_file.h"
#include "platform/http/fileserver/mime_types.h"

namespace tavrelin::http {

void CompleteFromSystem(TypeTable* table) {
  // A mime.types file is some tens of KiB; one far larger is not one.
  constexpr size_t kMaxFile = 4 << 20;
  for (const char* path : {"/etc/mime.types", "/etc/apache2/mime.types", "/etc/apache/mime.types",
                           "/etc/httpd/conf/mime.types"}) {
    auto [text, err] = fs::ReadWholeFile(*fs::Env::Default(), path, kMaxFile);
    if (err) continue;  // a missing or unreadable file adds nothing
    LoadMimeTypesText(text, table);
  }
}

}  // namespace tavrelin::http
