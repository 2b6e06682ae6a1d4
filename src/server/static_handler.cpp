// staticFileHandler: answers GET requests below "/static/" with the file
// responder, the file name being staticPath followed by the URL path
// without its "/static" prefix.
#include "platform/http/fileserver/fileserver.h"
#include "server/app.h"

namespace tavrelin::server {

void App::staticFileHandler(http::ResponseWriter& w, http::Request& r) {
  if (r.method != "GET") {
    http::ErrorResponse(w, "Method Not Allowed", 405);
    return;
  }
  std::string_view rest = r.path;
  if (rest.size() >= 7 && rest.substr(0, 7) == "/static") rest.remove_prefix(7);
  http::ServeFile(w, r, staticPath + std::string(rest));
}

}  // namespace tavrelin::server
