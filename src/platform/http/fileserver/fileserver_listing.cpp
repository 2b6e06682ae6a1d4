// The file responder's directory listing: a small HTML page with one link
// per entry, sorted by name byte by byte.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/http/fileserver/fileserver.h"
#include "platform/http/fileserver/fileserver_internal.h"
#include "platform/log/log.h"
#include "platform/strings/html.h"

namespace tavrelin::http::fileserver {

void ServeListing(ResponseWriter& w, const Request& r, fs::Env& env, const fs::Entry& dir) {
  if (CheckIfModifiedSince(r, dir) == Cond::kFalse) {
    WriteNotModified(w);
    return;
  }
  SetLastModified(w, dir);

  std::vector<fs::DirEntry> entries;
  fs::OsError err = env.ReadDir(dir, &entries);
  if (err) {
    log::Printf("http: error reading directory: %s", err.text.c_str());
    ErrorResponse(w, "Error reading directory", 500);
    return;
  }
  std::sort(entries.begin(), entries.end(),
            [](const fs::DirEntry& a, const fs::DirEntry& b) { return a.name < b.name; });

  std::string body =
      "<!doctype html>\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n"
      "<pre>\n";
  for (const fs::DirEntry& e : entries) {
    std::string name = e.is_dir ? e.name + "/" : e.name;
    body += "<a href=\"" + HrefForName(name) + "\">" + strings::HtmlEscape(name) + "</a>\n";
  }
  body += "</pre>\n";

  w.header().Set("Content-Type", "text/html; charset=utf-8");
  w.header().Set("Content-Length", std::to_string(body.size()));
  w.WriteHeader(200);
  // A failed write means the client has gone: the status is out, and the
  // writer closes the connection itself.
  if (r.method != "HEAD") (void)w.Write(body);
}

}  // namespace tavrelin::http::fileserver
