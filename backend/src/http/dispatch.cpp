/*
 * Sends a request one of three ways: OPTIONS to preflight, API and socket paths to the route
 * table, the rest to the UI folder if one is set. On the routed way the body is parsed and the
 * path parameters are stored before the handler runs, and a handler's exception becomes a logged
 * 500.
 */
#include "http/dispatch.h"

#include <exception>
#include <string>

#include "http/cors.h"
#include "http/responses.h"
#include "http/static_files.h"
#include "log.h"

namespace verbix::backend {
namespace {

Response dispatch_routed(const Site& site, Request& request) {
  Router::Match match = site.router->match(request.method, request.path);
  if (match.outcome == Router::Outcome::kNotFound) return not_found();
  if (match.outcome == Router::Outcome::kMethodNotAllowed) return method_not_allowed(match.allow);

  // The whole API speaks JSON objects, so any other body is refused up front.
  if (!request.body.empty()) {
    // With exceptions off, bad text yields a discarded value; this call stands outside the try
    // below.
    request.body_json = json::parse(request.body, nullptr, false);
    if (request.body_json.is_discarded()) return bad_json();
    // Handlers read named fields; an array or a bare value is refused here once.
    if (!request.body_json.is_object()) {
      return json_error(400, "Тело запроса должно быть JSON-объектом", "BAD_JSON");
    }
  }
  request.params = std::move(match.params);
  try {
    return (*match.handler)(request, *site.services);
  } catch (const std::exception& e) {
    log_error(request.method + " " + request.path + " failed: " + e.what());
  } catch (...) {
    log_error(request.method + " " + request.path + " failed with an unknown exception");
  }
  // Reached only after a catch; the details go to the log, not to the client.
  return internal_error();
}

}  // namespace

bool is_routed_path(std::string_view path) {
  for (std::string_view prefix : {std::string_view("/api"), std::string_view("/socket.io")}) {
    // The prefix must end at a slash or at the end of the path, so "/apix" does not match.
    if (path.starts_with(prefix) && (path.size() == prefix.size() || path[prefix.size()] == '/')) {
      return true;
    }
  }
  return false;
}

Response dispatch(const Site& site, Request& request) {
  Response response;
  if (request.method == "OPTIONS") {
    return preflight(request);
  } else if (is_routed_path(request.path)) {
    response = dispatch_routed(site, request);
  } else if (!site.ui_dir.empty()) {
    response = serve_static(site.ui_dir, request);
  } else {
    response = not_found();
  }
  // Errors need the CORS headers too, or a page on another origin could not read them.
  apply_cors(request, response);
  return response;
}

}  // namespace verbix::backend
