/*
 * Keeps the route table and finds the route for a request. Every way of adding a route ends in
 * insert, which splits the pattern into segments and throws on contradictory rules, so a bad table
 * fails when it is built and not on a request. match then compares a path segment by segment with
 * each entry. Responder, for answers that come later, makes sure one answer is delivered however
 * many copies or threads hold it.
 */
#include "platform/router.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <stdexcept>

#include "http/responses.h"
#include "http/url.h"
#include "platform/capabilities.h"

namespace verbix::backend {
namespace {

// "/a/b" gives "a" and "b", "/a/" gives "a" and an empty part, and "/" gives one empty part, so a
// trailing slash makes a different path. Without a leading slash there are no parts. The views
// point into the caller's string.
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

// A route's rights must be ones dispatch can check.
void check_rights_rule(const Route& route) {
  const Rules& rules = route.rules;
  const std::string what = route.method + " " + route.pattern;
  // The caller must have made sure rights is set; it is dereferenced here without a test.
  if (rules.auth != Auth::kSession &&
      (!rules.rights->any_of.empty() || rules.rights->locked || !rules.rights->places.empty())) {
    throw std::invalid_argument("rights need a signed-in till: " + what);
  }
  if (rules.rights->locked && (!rules.rights->any_of.empty() || !rules.rights->places.empty())) {
    throw std::invalid_argument("a route serving a locked till asks for no right: " + what);
  }
  for (const std::string& name : rules.rights->any_of) {
    if (!find_capability(name))
      throw std::invalid_argument("unknown capability " + name + ": " + what);
  }
  for (const Place& place : rules.rights->places) {
    // The rights check later reads this parameter by name, so the pattern has to supply it. Query
    // and body fields cannot be checked until a request arrives.
    if (place.in == Place::In::kPath &&
        route.pattern.find("{" + place.name + "}") == std::string::npos) {
      throw std::invalid_argument("no path placeholder {" + place.name + "}: " + what);
    }
  }
}

}  // namespace

// Shared by all copies of a Responder. When the last copy goes, the destructor sends the 500
// unless an answer was already delivered.
struct Responder::State {
  Deliver deliver;
  std::atomic<bool> answered{false};
  ~State() {
    if (!answered.exchange(true)) {
      deliver(json_error(500, "Внутренняя ошибка сервера", "INTERNAL"));
    }
  }
};

Responder::Responder(Deliver deliver) : state_(std::make_shared<State>()) {
  state_->deliver = std::move(deliver);
}

void Responder::operator()(Response response) const {
  // The atomic exchange lets exactly one caller through when two threads answer at once; later
  // answers are dropped without an error.
  if (!state_->answered.exchange(true)) state_->deliver(std::move(response));
}

bool Responder::answered() const {
  return state_->answered.load();
}

// The pointers lead into entries_, so adding another route may move the entries and leave them
// dangling. The same holds for the route in a Match.
std::vector<const Route*> Router::routes() const {
  std::vector<const Route*> all;
  for (const Entry& entry : entries_) all.push_back(&entry.route);
  return all;
}

void Router::insert(Route route) {
  Entry entry{std::move(route), {}};
  for (std::string_view part : split_path(entry.route.pattern)) {
    // A placeholder needs at least one character between the braces; "{}" stays a literal segment.
    bool is_param = part.size() > 2 && part.front() == '{' && part.back() == '}';
    if (is_param) part = part.substr(1, part.size() - 2);
    entry.segments.push_back({std::string(part), is_param});
  }
  if (entry.segments.empty()) throw std::invalid_argument("route pattern must start with '/'");
  const Rules& rules = entry.route.rules;
  if (work_of(entry.route) == Work::kInline && rules.auth != Auth::kNone) {
    throw std::invalid_argument("routes on the network thread cannot read sessions: " +
                                entry.route.pattern);
  }
  // The key promises that a repeat changes nothing, which has a meaning for writes alone.
  if (!rules.key.empty() && work_of(entry.route) != Work::kWrite) {
    throw std::invalid_argument("only write routes take an idempotency key: " +
                                entry.route.pattern);
  }
  // Routes without rights are accepted here; check_rights handles them by refusing a locked till.
  if (rules.rights) check_rights_rule(entry.route);
  entries_.push_back(std::move(entry));
}

void Router::add(std::string method, std::string_view pattern, JsonHandler handler, Rules rules) {
  insert(Route{std::move(method), std::string(pattern), std::move(rules), std::move(handler)});
}
void Router::get(std::string_view pattern, JsonHandler handler, Rules rules) {
  add("GET", pattern, std::move(handler), std::move(rules));
}
void Router::post(std::string_view pattern, JsonHandler handler, Rules rules) {
  add("POST", pattern, std::move(handler), std::move(rules));
}
void Router::put(std::string_view pattern, JsonHandler handler, Rules rules) {
  add("PUT", pattern, std::move(handler), std::move(rules));
}
void Router::patch(std::string_view pattern, JsonHandler handler, Rules rules) {
  add("PATCH", pattern, std::move(handler), std::move(rules));
}
void Router::del(std::string_view pattern, JsonHandler handler, Rules rules) {
  add("DELETE", pattern, std::move(handler), std::move(rules));
}

void Router::add_deferred(std::string method, std::string_view pattern, DeferredHandler handler,
                          UpgradeHandler upgrade, Rules rules) {
  // These two override whatever the caller passed: a deferred handler runs on the network thread,
  // where insert refuses routes that read sessions.
  rules.work = Work::kInline;
  rules.auth = Auth::kNone;
  insert(Route{std::move(method),
               std::string(pattern),
               std::move(rules),
               {},
               std::move(handler),
               std::move(upgrade)});
}

// An explicit choice wins; otherwise GET and HEAD read and all other methods write.
Work Router::work_of(const Route& route) {
  if (route.rules.work) return *route.rules.work;
  return route.method == "GET" || route.method == "HEAD" ? Work::kRead : Work::kWrite;
}

// Where two patterns match the same path, the one with a literal segment at the
// first place they differ wins ("/products/lookup" over "/products/{id}"),
// whatever the order they were added in.
bool Router::more_specific(const Entry& a, const Entry& b) {
  // Both entries must have the same number of segments, since b is indexed by a's length. match
  // has already filtered on that.
  for (std::size_t i = 0; i < a.segments.size(); ++i) {
    if (a.segments[i].is_param != b.segments[i].is_param) return !a.segments[i].is_param;
  }
  // Patterns of the same shape tie, and match then keeps the one added first.
  return false;
}

Router::Match Router::match(std::string_view method, std::string_view path) const {
  std::vector<std::optional<std::string>> decoded;
  // Splitting comes before decoding, so an encoded slash stays inside its segment: "/files/a%2Fb"
  // has two segments, the second being "a/b".
  for (std::string_view part : split_path(path)) decoded.push_back(percent_decode(part));

  const Entry* best = nullptr;
  std::vector<std::string_view> other_methods;
  for (const Entry& entry : entries_) {
    if (entry.segments.size() != decoded.size()) continue;
    bool matches = true;
    for (std::size_t i = 0; i < decoded.size() && matches; ++i) {
      // A segment that does not decode matches nothing, not even a placeholder.
      if (!decoded[i])
        matches = false;
      else if (entry.segments[i].is_param)
        matches = !decoded[i]->empty();
      else
        matches = entry.segments[i].text == *decoded[i];
    }
    if (!matches) continue;
    // The path fits but the method does not. The method is remembered once, to tell a 405 from a
    // 404 if nothing better turns up.
    if (entry.route.method != method) {
      if (std::find(other_methods.begin(), other_methods.end(), entry.route.method) ==
          other_methods.end()) {
        other_methods.push_back(entry.route.method);
      }
    } else if (!best || more_specific(entry, *best)) {
      best = &entry;
    }
  }

  Match result;
  if (best) {
    result.outcome = Outcome::kFound;
    result.route = &best->route;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
      // Safe to dereference, because an entry matches only when every segment decoded.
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
