/*
 * Decides which origins may read answers and writes the matching headers. preflight() calls
 * apply_cors() itself; other responses need that call once they are built.
 */
#include "http/cors.h"

#include "http/url.h"

namespace verbix::backend {
namespace {

constexpr const char* kAllowMethods = "GET, POST, PUT, PATCH, DELETE, OPTIONS";
constexpr const char* kAllowHeaders =
    "authorization, content-type, accept, x-verbix-admin-approval";

}  // namespace

bool origin_allowed(std::string_view origin) {
  if (origin == "app://localhost") return true;
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (origin.starts_with(scheme)) return valid_authority(origin.substr(scheme.size()));
  }
  return false;
}

void apply_cors(const Request& request, Response& response) {
  const std::string& origin = request.header("origin");
  // A refused origin, or a request without one, gets no headers here; the browser then keeps a
  // cross-origin answer from the page.
  if (!origin_allowed(origin)) return;
  // Bearer tokens travel in a header, never in cookies, so credentials are not allowed.
  response.set_header("Access-Control-Allow-Origin", origin);
  // The answer echoes the caller's origin, so a cache must not reuse it for another.
  response.set_header("Vary", "Origin");
}

Response preflight(const Request& request) {
  Response response;
  response.status = 204;
  response.set_header("Allow", kAllowMethods);
  if (origin_allowed(request.header("origin"))) {
    response.set_header("Access-Control-Allow-Methods", kAllowMethods);
    response.set_header("Access-Control-Allow-Headers", kAllowHeaders);
    response.set_header("Access-Control-Max-Age", "600");
  }
  apply_cors(request, response);
  return response;
}

}  // namespace verbix::backend
