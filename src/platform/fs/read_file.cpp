// ReadWholeFile (see read_file.h).
#include "platform/fs/read_file.h"

namespace tavrelin::fs {

std::pair<std::string, Error> ReadWholeFile(Env& env, const std::string& path, size_t max_size) {
  Entry file;
  if (OsError err = env.Open(path, &file)) return {"", Error(err.text)};
  std::string data;
  char buf[16384];
  for (;;) {
    size_t n = 0;
    OsError err = env.Read(file, buf, sizeof buf, &n);
    if (err) return {"", Error(err.text)};
    data.append(buf, n);
    // Checked after each append, so `data` outgrows the bound by at most one buffer before the
    // read fails; a file of exactly `max_size` bytes passes.
    if (data.size() > max_size) {
      return {"", Error("read " + path + ": file is larger than " + std::to_string(max_size) +
                        " bytes")};
    }
    // A read that leaves room in the buffer ends the file.
    if (n < sizeof buf) break;
  }
  return {std::move(data), Error()};
}

}  // namespace tavrelin::fs
