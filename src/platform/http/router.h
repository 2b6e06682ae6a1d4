// Router: a path router with subtree patterns ("/static/"), exact patterns
// ("/api") and canonical-path redirects. A path that no pattern takes is
// answered 404 "404 page not found"; register "/" to take every such path.
// It never answers 405: methods are the handlers' business.
#pragma once

#include <string>
#include <vector>

#include "platform/http/handler.h"

namespace tavrelin::http {

class Router {
 public:
  // Handle registers `handler` for `pattern`; a pattern ending in "/" takes
  // its whole subtree, any other pattern only its exact path.
  void Handle(std::string pattern, Handler handler);

  // Serve routes one request (see router.cpp for the rules).
  void Serve(ResponseWriter& w, Request& r) const;

 private:
  struct Route {
    std::string pattern;
    Handler handler;
    // segments is the pattern split once when it is registered, without
    // the empty segment after a subtree's final "/".
    std::vector<std::string> segments;
  };
  std::vector<Route> routes_;
};

}  // namespace tavrelin::http
