// The route table: method + path pattern → a route with its rules and its
// handler. Patterns are literal segments with simple `{name}` placeholders
// ("/api/orders/{id}/status"); a literal segment beats a placeholder.
//
// Each route states its rules where it is added, and dispatch enforces them:
// whether a signed-in till is needed and what its employee must be allowed to
// do, where it runs (on the network thread,
// on a reader of the store, or on the single writer), which body field keys a
// write for exactly-once delivery, how large a body it takes, and how long
// reading the whole request may take. Handlers never check these themselves.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"
#include "platform/call.h"

namespace verbix::backend {

enum class Auth {
  kNone,      // no token needed; one that is sent is ignored
  kOptional,  // a valid token gives the handler a session; none or a bad one gives none
  kSession,   // 401 "POS_SESSION_REQUIRED" without a valid token
};

enum class Work {
  kInline,  // on the network thread: quick, no store, no body (health probes)
  kRead,    // on a reader of the store, in one read transaction
  kWrite,   // on the one writer, in one write transaction with the change log
};

// A JSON body of any size small enough for a cart, a sale or a settings form.
inline constexpr std::size_t kDefaultBodyLimit = 1024 * 1024;
// Bodies that carry photos as data URLs: up to three of 4 MiB each, base64-grown.
inline constexpr std::size_t kPhotoBodyLimit = 24 * 1024 * 1024;

// A stored answer's request against a repeat with the same key: success lets
// the repeat replay the stored answer, a refusal refuses it (a key reused for a
// different sale, say).
using ReplayCheck = std::function<Checked<>(const json& stored_request, const json& stored_answer,
                                            const json& repeat)>;

// Whether this request does what an approval key protects (a sale without a
// discount does not apply one); unset: every key of the route applies. It may
// read the store: what the shop's own rules give needs no administrator.
using ApprovalScope = std::function<bool(std::string_view permission, const Call& call)>;

// A branch, register, shift or money balance a request names besides the
// till's own: a path placeholder or a field of the query or the body holding its id.
struct Place {
  enum class Kind { kBranch, kRegister, kShift, kBalance };
  enum class In { kPath, kQuery, kBody };
  Kind kind;
  In in;
  std::string name;
};
inline Place path_branch(std::string name) {
  return {Place::Kind::kBranch, Place::In::kPath, std::move(name)};
}
inline Place query_branch(std::string name) {
  return {Place::Kind::kBranch, Place::In::kQuery, std::move(name)};
}
inline Place body_branch(std::string name) {
  return {Place::Kind::kBranch, Place::In::kBody, std::move(name)};
}
inline Place path_register(std::string name) {
  return {Place::Kind::kRegister, Place::In::kPath, std::move(name)};
}
inline Place query_register(std::string name) {
  return {Place::Kind::kRegister, Place::In::kQuery, std::move(name)};
}
inline Place path_shift(std::string name) {
  return {Place::Kind::kShift, Place::In::kPath, std::move(name)};
}
inline Place body_balance(std::string name) {
  return {Place::Kind::kBalance, Place::In::kBody, std::move(name)};
}

// What a session route asks of the employee at the till (see platform/rights_rule.h).
// Dispatch checks it after the session and before anything else, a keyed
// replay included.
struct Rights {
  // Capability names of rules/capabilities.json; holding any one of them is
  // enough. Empty: every employee signed in at the till may use the route.
  std::vector<std::string> any_of;
  // Also serves a locked till (nobody unlocked by PIN): what the lock screen
  // reads, the PIN itself, locking and signing out. Every other route answers
  // a locked till 403 "POS_LOCKED". Such a route asks for no capability.
  bool locked = false;
  // The branches, registers, shifts and balances the request names: the
  // employee must be assigned to the branch of each (a balance of the whole
  // organisation belongs to none). The till's own branch is checked on every
  // route that asks for a capability or names a place.
  std::vector<Place> places;
};
// A route for anyone who holds one of these capabilities.
inline Rights needs(std::vector<std::string> any_of, std::vector<Place> places = {}) {
  return {.any_of = std::move(any_of), .places = std::move(places)};
}
// A route every employee at an unlocked till needs (the session, sync, printing agents).
inline Rights any_employee(std::vector<Place> places = {}) {
  return {.places = std::move(places)};
}
// A route the lock screen needs: it also serves a locked till.
inline Rights lock_screen() {
  return {.locked = true};
}

// Work a write needs done before it reaches the writer, on the few threads
// that may spend CPU on it (checking a secret against its Argon2 hash), so the
// writer never waits for a hash. It gets a Call on that pool's own read
// connection, in a read transaction, with the session resolved; its result
// reaches the write's handler as `call.request.prechecked`, its refusal is the
// answer. When the pool's queue is full the answer is 503 "SERVER_BUSY".
using Precheck = std::function<std::expected<json, ApiError>(Call& call)>;

struct Rules {
  Auth auth = Auth::kSession;
  // Required of every route that reads a session; unset is a programming
  // error the route table's test catches (dispatch then refuses a locked till
  // and checks nothing else).
  std::optional<Rights> rights;
  std::optional<Work> work;  // default: kRead for GET, kWrite for every other method
  // The body field holding the client's idempotency key ("clientSaleId"). A
  // write with a key runs once: a repeat gets the first answer with
  // `replayed: true` and changes nothing.
  std::string key;
  ReplayCheck replay_check;
  // Write routes only: the permission keys the action is protected by
  // ("pos.sales.refund"). An employee who needs an administrator's approval for
  // any of them gets 403 "ADMIN_APPROVAL_REQUIRED" unless a valid approval token
  // for this request comes with it (see platform/approval_rule.h).
  std::vector<std::string> approval;
  ApprovalScope approval_scope;
  Precheck precheck;  // write routes only
  std::size_t body_limit = kDefaultBodyLimit;
  // Reading the whole request, headers and body together.
  std::chrono::seconds deadline{30};
  // How this route turns a bearer token into a session; unset: the platform's.
  // For the few routes that serve a session in a state others refuse.
  SessionResolver resolve_session;
};

// A request answered later, from any thread (long polling). The answer must
// come exactly once; a Responder that is dropped unanswered answers 500.
class Responder {
 public:
  using Deliver = std::function<void(Response)>;
  explicit Responder(Deliver deliver);
  void operator()(Response response) const;
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};
using DeferredHandler = std::function<void(Request, Responder)>;

// A connection asking to become a WebSocket, handed over whole to the module
// that speaks on it (see http/upgrade.h).
struct Upgrade;
using UpgradeHandler = std::function<void(Upgrade&&)>;

struct Route {
  std::string method;
  std::string pattern;
  Rules rules;
  JsonHandler handler;       // the usual kind
  DeferredHandler deferred;  // or: answered later, run on the network thread
  UpgradeHandler upgrade;    // and, for a GET, what takes a WebSocket upgrade
};

class Router {
 public:
  void add(std::string method, std::string_view pattern, JsonHandler handler, Rules rules = {});
  void get(std::string_view pattern, JsonHandler handler, Rules rules = {});
  void post(std::string_view pattern, JsonHandler handler, Rules rules = {});
  void put(std::string_view pattern, JsonHandler handler, Rules rules = {});
  void patch(std::string_view pattern, JsonHandler handler, Rules rules = {});
  void del(std::string_view pattern, JsonHandler handler, Rules rules = {});
  // A route answered later; `upgrade`, when given, takes WebSocket upgrades of the same path.
  void add_deferred(std::string method, std::string_view pattern, DeferredHandler handler,
                    UpgradeHandler upgrade = {}, Rules rules = {});

  enum class Outcome { kFound, kNotFound, kMethodNotAllowed };
  struct Match {
    Outcome outcome = Outcome::kNotFound;
    const Route* route = nullptr;
    std::map<std::string, std::string> params;  // decoded
    std::string allow;                          // "GET, POST" for kMethodNotAllowed
  };
  // `path` is percent-encoded as it arrived; literal segments compare decoded.
  Match match(std::string_view method, std::string_view path) const;

  // The work a route does, with the method's default filled in.
  static Work work_of(const Route& route);

  // Every route, in the order they were added.
  std::vector<const Route*> routes() const;

 private:
  struct Segment {
    std::string text;
    bool is_param = false;
  };
  struct Entry {
    Route route;
    std::vector<Segment> segments;
  };
  void insert(Route route);
  static bool more_specific(const Entry& a, const Entry& b);
  std::vector<Entry> entries_;
};

}  // namespace verbix::backend
