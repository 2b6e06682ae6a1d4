// App: the web application. One record holds the handler chain, the one
// shared Key, the parsed template set and the two settings start-up passes in.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "keys/key.h"
#include "platform/error.h"
#include "platform/http/handler.h"
#include "platform/http/router.h"
#include "platform/mutex.h"
#include "platform/thread_annotations.h"
#include "server/host_policy.h"

namespace tavrelin::tmpl {
class Set;
class Value;
}  // namespace tavrelin::tmpl

namespace tavrelin::server {

// kPageBufferSize is how many bytes of the page gather before they go on to
// the response: the many small pieces of an execution leave in few writes,
// the page streams out as it is made, and no more of it is ever held.
inline constexpr size_t kPageBufferSize = 8192;

class App {
 public:
  App() = default;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Mux is the handler chain: logging around the security policy around the router.
  http::Handler Mux;
  // keyMu guards the shared Key; templatesMu guards cachedTemplates.
  Mutex keyMu;
  Mutex templatesMu;
  // key is the shared Key that every key command is decoded into. The
  // pointer is set once by NewApp; the Key itself is guarded by keyMu.
  std::unique_ptr<keys::Key> key PT_GUARDED_BY(keyMu);
  // cachedTemplates is the current template set.
  std::shared_ptr<const tmpl::Set> cachedTemplates GUARDED_BY(templatesMu);
  bool debugMode = false;
  std::string staticPath;
  // hostPolicy names the hosts through which key commands are taken: set
  // once by NewApp from the PC's names, TAVRELIN_ALLOWED_HOSTS and the
  // search domains of its networks (which it reads again itself).
  HostPolicy hostPolicy{{}, ""};

  // setupRouter builds the route table: "/", "/api", "/static/".
  std::shared_ptr<http::Router> setupRouter();

  // The three route handlers.
  void apiHandler(http::ResponseWriter& w, http::Request& r);
  void homeHandler(http::ResponseWriter& w, http::Request& r);
  void staticFileHandler(http::ResponseWriter& w, http::Request& r);

  // initTemplates (re)loads the template set from staticPath/template.
  Error initTemplates() REQUIRES(templatesMu);
  // renderTemplate executes the entry template with `data` (null: no data)
  // into the response, reloading first in debug mode. The output passes
  // through a buffer of kPageBufferSize bytes, flushed whenever it fills and
  // at the end, also when execution fails half-way.
  Error renderTemplate(http::ResponseWriter& w, const tmpl::Value* data) EXCLUDES(templatesMu);
};

// NewApp builds the App: router and middlewares, the shared Key, then the
// template set. On failure there is no App and the error is NewKey's or
// initTemplates's, unchanged.
std::pair<std::unique_ptr<App>, Error> NewApp(std::string static_path, bool debug_mode);

}  // namespace tavrelin::server
