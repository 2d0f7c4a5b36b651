#include "http/router.h"

#include <optional>
#include <stdexcept>

#include "http/url.h"

namespace verbix::backend {
namespace {

std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> parts;
  if (path.empty() || path.front() != '/') return parts;
  path.remove_prefix(1);
  while (true) {
    std::size_t slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

}  // namespace

void Router::add(std::string method, std::string_view pattern, Handler handler) {
  Route route{std::move(method), {}, std::move(handler)};
  for (std::string_view part : split_path(pattern)) {
    bool is_param = part.size() > 2 && part.front() == '{' && part.back() == '}';
    if (is_param) part = part.substr(1, part.size() - 2);
    route.segments.push_back({std::string(part), is_param});
  }
  if (route.segments.empty()) throw std::invalid_argument("route pattern must start with '/'");
  routes_.push_back(std::move(route));
}

Router::Match Router::match(std::string_view method, std::string_view path) const {
  std::vector<std::optional<std::string>> decoded;
  for (std::string_view part : split_path(path)) decoded.push_back(percent_decode(part));

  Match result;
  for (const Route& route : routes_) {
    if (route.segments.size() != decoded.size()) continue;
    std::map<std::string, std::string> params;
    bool matches = true;
    for (std::size_t i = 0; i < decoded.size() && matches; ++i) {
      const Segment& segment = route.segments[i];
      // A segment that does not decode matches nothing, not even a placeholder.
      if (!decoded[i]) {
        matches = false;
      } else if (segment.is_param) {
        if (decoded[i]->empty())
          matches = false;
        else
          params[segment.text] = *decoded[i];
      } else {
        matches = segment.text == *decoded[i];
      }
    }
    if (!matches) continue;
    if (route.method == method) {
      result.outcome = Outcome::kFound;
      result.handler = &route.handler;
      result.params = std::move(params);
      result.allow.clear();
      return result;
    }
    result.outcome = Outcome::kMethodNotAllowed;
    if (result.allow.find(route.method) == std::string::npos) {
      if (!result.allow.empty()) result.allow += ", ";
      result.allow += route.method;
    }
  }
  return result;
}

}  // namespace verbix::backend
