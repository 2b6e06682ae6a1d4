// CspMiddleware and LoggingMiddleware (see middlewares.h).
#include "utils/middlewares.h"

#include <string>
#include <utility>

#include "platform/log/log.h"

namespace tavrelin::utils {

http::Handler CspMiddleware(http::Handler next) {
  return [next = std::move(next)](http::ResponseWriter& w, http::Request& r) {
    w.header().Set("Content-Security-Policy", kContentSecurityPolicy);
    next(w, r);
  };
}

http::Handler LoggingMiddleware(http::Handler next) {
  return [next = std::move(next)](http::ResponseWriter& w, http::Request& r) {
    if (log::Enabled()) {
      // Built by hand rather than with printf: the decoded path may hold NUL.
      std::string line = "Request: ";
      line.append(r.method).append(" ").append(r.path).append(" from ").append(r.remote_addr);
      log::Print(line);
    }
    next(w, r);
  };
}

}  // namespace tavrelin::utils
