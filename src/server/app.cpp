// NewApp and setupRouter: the App's construction and its route table.
#include "server/app.h"

#include <cstdlib>
#include <utility>

#include "utils/host_names.h"
#include "utils/middlewares.h"
#include "utils/search_domains.h"

namespace tavrelin::server {

std::shared_ptr<http::Router> App::setupRouter() {
  auto router = std::make_shared<http::Router>();
  router->Handle("/", [this](http::ResponseWriter& w, http::Request& r) { homeHandler(w, r); });
  router->Handle("/api", [this](http::ResponseWriter& w, http::Request& r) { apiHandler(w, r); });
  router->Handle("/static/",
                 [this](http::ResponseWriter& w, http::Request& r) { staticFileHandler(w, r); });
  return router;
}

std::pair<std::unique_ptr<App>, Error> NewApp(std::string static_path, bool debug_mode) {
  auto app = std::make_unique<App>();

  std::shared_ptr<http::Router> router = app->setupRouter();
  http::Handler handler = [router](http::ResponseWriter& w, http::Request& r) {
    router->Serve(w, r);
  };
  // Each middleware wraps the handler built so far, so the last one listed
  // is the outermost: a request meets the logging first.
  for (http::Middleware middleware :
       {http::Middleware(utils::CspMiddleware), http::Middleware(utils::LoggingMiddleware)}) {
    handler = middleware(std::move(handler));
  }
  app->Mux = std::move(handler);

  app->debugMode = debug_mode;
  app->staticPath = std::move(static_path);
  const char* allowed = std::getenv("TAVRELIN_ALLOWED_HOSTS");
  app->hostPolicy =
      HostPolicy(utils::OwnHostNames(), allowed != nullptr ? allowed : "", utils::SearchDomains);

  auto [key, key_err] = keys::NewKey();
  if (key_err) return {nullptr, key_err};
  app->key = std::move(key);

  // No request runs yet; the lock is taken because the loader expects it.
  MutexLock lock(&app->templatesMu);
  if (Error err = app->initTemplates()) return {nullptr, err};
  return {std::move(app), Error()};
}

}  // namespace tavrelin::server
