// App::apiHandler, the key command endpoint: checks that the command comes
// through a name of this PC and from its own page, checks the content type,
// reads the body's first JSON value, then, holding keyMu, applies it to the
// shared Key and presses it.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/http/handler.h"
#include "platform/json/decode.h"
#include "platform/json/read.h"
#include "platform/strings/quote.h"
#include "server/app.h"

namespace tavrelin::server {
namespace {

constexpr uint64_t kMaxKeyCommandBytes = 1048576;
constexpr char kWrongType[] = "Bad Request. Wrong Type provided for field ";

// RefusedSource returns the error response's status and message for a key
// command that a web page of another site may have sent, or status 0 for one
// that may press keys. Such a command is refused before any byte of its body
// is read, so it changes nothing, not even the shared Key's name.
std::pair<int, std::string> RefusedSource(const HostPolicy& policy, const http::Request& r) {
  std::string host = r.header.Get("Host");
  if (!policy.Allows(host)) {
    std::string_view name, port;
    if (!SplitHostPort(host, &name, &port)) name = host;
    return {421, "Misdirected Request: " + strings::Quote(name) +
                     " is not a name of this PC on the local network; to allow it, list it in "
                     "TAVRELIN_ALLOWED_HOSTS"};
  }
  if (r.header.Has("Origin")) {
    std::string origin = r.header.Get("Origin");
    if (!SameOrigin(origin, host)) {
      return {403, "Forbidden: key commands are taken only from this PC's own page, not from " +
                       strings::Quote(origin)};
    }
  }
  return {0, ""};
}

}  // namespace

void App::apiHandler(http::ResponseWriter& w, http::Request& r) {
  if (auto [status, message] = RefusedSource(hostPolicy, r); status != 0) {
    http::ErrorResponse(w, message, status);
    return;
  }
  if (r.header.Get("Content-Type") != "application/json") {
    http::ErrorResponse(w, "Content Type is not application/json", 415);
    return;
  }

  // The body is read before keyMu is taken: no lock is held across a read
  // (see platform/http/handler.h).
  http::MaxBytesBody body(w, r.body, kMaxKeyCommandBytes);
  std::string value;
  if (Error err = json::ReadFirstValue(body, &value)) {
    http::ErrorResponse(w, "Bad Request " + err.text(), 400);
    return;
  }

  std::optional<std::string> failure;
  {
    MutexLock lock(&keyMu);
    bool was_null = false;
    const std::array<json::StringField, 1> fields{{{"key", &key->Name}}};
    json::DecodeError decode_err = json::DecodeStrict(value, fields, &was_null);
    if (was_null) {
      // A bare null names no key command at all. It is refused like a value
      // of the wrong type, and the shared Key, with its name, stays as it was.
      failure = kWrongType;
    } else if (decode_err) {
      failure = decode_err.kind == json::DecodeError::Kind::kTypeMismatch
                    ? std::string(kWrongType) + decode_err.field_path
                    : "Bad Request " + decode_err.text;
    } else if (Error press_err = key->Press()) {
      failure = press_err.text();
    }
  }
  if (failure) {
    http::ErrorResponse(w, *failure, 400);
    return;
  }
  w.WriteHeader(200);
  // The key has been tapped; a client that is gone by now changes nothing,
  // so a failed write is not reported.
  (void)w.Write("");
}

}  // namespace tavrelin::server
