// Fuzz target: the file responder's path handling. The input is a decoded
// URL path below "/static/"; the file name is a static directory followed by
// it, as the static handler builds it. Two properties must hold: the path
// that would be opened never leaves the static directory, and a real answer
// over a small tree never carries the bytes of a file outside it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/http/fileserver/fileserver.h"
#include "platform/http/testing/recorder.h"

namespace {

namespace http = tavrelin::http;

bool StartsWithin(const std::string& path, const std::string& dir) {
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                         path[dir.size()] == '/');
}

// CheckMapping: the lexical mapping for a fixed static directory.
void CheckMapping(const std::string& url_path, const std::string& static_path,
                  const std::string& cleaned_root) {
  if (http::ContainsDotDot(url_path)) return;
  std::string name = static_path + url_path.substr(7);
  std::string dir, file;
  http::SplitFileName(name, &dir, &file);
  for (const std::string& element : {file, file + "/index.html"}) {
    std::string out;
    if (!http::LocalPath(dir, element, &out)) continue;  // refused names open nothing
    if (!StartsWithin(out, cleaned_root)) std::abort();
  }
}

struct Tree {
  Tree() {
    root =
        std::filesystem::temp_directory_path() / ("tavrelin-fuzz-path-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "static" / "sub");
    std::ofstream(root / "static" / "a.txt") << "a";
    std::ofstream(root / "static" / "sub" / "index.html") << "<p>";
    std::ofstream(root / "secret.txt") << "SECRET-BYTES";
    std::ofstream(root / "static" / "sub" / "secret.txt") << "x";
  }
  ~Tree() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path root;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tree tree;
  std::string url_path = "/static/" + std::string(reinterpret_cast<const char*>(data), size);

  CheckMapping(url_path, "/srv/static", "/srv/static");
  CheckMapping(url_path, "/srv/static/", "/srv/static");
  CheckMapping(url_path, "./static", "static");

  http::Request r;
  r.method = "GET";
  r.path = r.raw_path = r.target = url_path;
  http::ResponseRecorder w;
  http::ServeFile(w, r, tree.root.string() + "/static" + url_path.substr(7));
  if (w.body().find("SECRET-BYTES") != std::string::npos) std::abort();
  if (w.status() == 0) std::abort();
  return 0;
}
