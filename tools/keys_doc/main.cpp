// keys_doc: writes the key reference (docs/keys.md) to standard output.
#include <cstdio>

#include "keys_doc.h"

int main() {
  auto [doc, err] = tavrelin::keysdoc::KeysMarkdown();
  if (err) {
    std::fprintf(stderr, "keys_doc: %s\n", err.text().c_str());
    return 1;
  }
  std::fwrite(doc.data(), 1, doc.size(), stdout);
  return 0;
}
