/*
 * Patterns and request paths go through the same splitter, so a route fits when the segment counts
 * are equal and each pair agrees. A lookup scans the whole table, keeps the best hit for the
 * method and notes the methods of other routes that fit the path. The handler pointer it returns
 * points into the route table, so add the routes before the first lookup: a later add can move
 * them.
 */
#include "http/router.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "http/url.h"

namespace verbix::backend {
namespace {

// Empty segments are kept: "/a/" gives "a" and "", so it differs from "/a", and "/" gives one
// empty segment. Without a leading slash the result is empty and fits no route, since add()
// refuses such patterns.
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
    // "{}" has no name to store a value under, so it stays a literal.
    bool is_param = part.size() > 2 && part.front() == '{' && part.back() == '}';
    if (is_param) part = part.substr(1, part.size() - 2);
    route.segments.push_back({std::string(part), is_param});
  }
  if (route.segments.empty()) throw std::invalid_argument("route pattern must start with '/'");
  routes_.push_back(std::move(route));
}

// Where two patterns match the same path, the one with a literal segment at the
// first place they differ wins ("/products/lookup" over "/products/{id}"),
// whatever the order they were added in.
bool Router::more_specific(const Route& a, const Route& b) {
  // Both routes fitted the same path, so they have equally many segments and a's size bounds b
  // too.
  for (std::size_t i = 0; i < a.segments.size(); ++i) {
    if (a.segments[i].is_param != b.segments[i].is_param) return !a.segments[i].is_param;
  }
  // Same shape: neither wins, and match() keeps the route added first.
  return false;
}

Router::Match Router::match(std::string_view method, std::string_view path) const {
  std::vector<std::optional<std::string>> decoded;
  for (std::string_view part : split_path(path)) decoded.push_back(percent_decode(part));

  const Route* best = nullptr;
  std::vector<std::string_view> other_methods;
  for (const Route& route : routes_) {
    if (route.segments.size() != decoded.size()) continue;
    bool matches = true;
    for (std::size_t i = 0; i < decoded.size() && matches; ++i) {
      // A segment that does not decode matches nothing, not even a placeholder.
      if (!decoded[i])
        matches = false;
      else if (route.segments[i].is_param)
        matches = !decoded[i]->empty();
      else
        matches = route.segments[i].text == *decoded[i];
    }
    if (!matches) continue;
    // Remembered for the Allow list, which is used only if no route fits the method as well.
    if (route.method != method) {
      if (std::find(other_methods.begin(), other_methods.end(), route.method) ==
          other_methods.end()) {
        other_methods.push_back(route.method);
      }
    } else if (!best || more_specific(route, *best)) {
      best = &route;
    }
  }

  Match result;
  if (best) {
    result.outcome = Outcome::kFound;
    result.handler = &best->handler;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
      if (best->segments[i].is_param) result.params[best->segments[i].text] = *decoded[i];
    }
  } else if (!other_methods.empty()) {
    result.outcome = Outcome::kMethodNotAllowed;
    for (std::string_view other : other_methods) {
      if (!result.allow.empty()) result.allow += ", ";
      result.allow += other;
    }
  }
  return result;
}

}  // namespace verbix::backend
