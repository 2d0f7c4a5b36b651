// Running one routed request to its answer. Everything a route's rules ask for
// happens here, once, for every route: the body is parsed at a bounded cost,
// the bearer token is resolved to a session, the employee's rights and the
// till's lock are checked (platform/rights_rule.h), write routes run inside one
// transaction with the idempotency table and the event log, business refusals
// and store failures become JSON error answers. None of it is on the network
// thread except for kInline routes, which touch neither body nor store.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/clock.h"
#include "http/message.h"
#include "platform/router.h"
#include "platform/services.h"
#include "platform/session.h"
#include "store/change_log.h"
#include "store/db.h"

namespace verbix::backend {

// Receives the events of a write after it commits, on the writer's thread.
using EventSink = std::function<void(const std::vector<StoredEvent>&)>;

struct Platform {
  const Router* router = nullptr;
  Services* services = nullptr;
  SessionResolver resolve_session;  // unset: every session-only route answers 401
  Clock clock;
  EventSink publish;             // unset: events are only logged to the store
  std::filesystem::path ui_dir;  // empty: no UI is served
};

// Paths served by the route table rather than the UI folder: the API and the
// realtime channel's endpoint (never answered with the UI's index.html).
bool is_routed_path(std::string_view path);

// Runs a JSON route. `db` is the calling worker's connection (null for kInline
// routes); a write runs in a transaction of its own. `request.params` must hold
// the matched segments. Never throws.
Response execute(const Platform& platform, const Route& route, const Request& request,
                 store::Db* db);

// One write inside the writer's open transaction, which it does not commit
// (see platform/write_group.h): its answer, the events it appended, and whether it
// is to be kept (false: refused or replayed, so the caller undoes whatever it
// touched). Store failures throw.
struct WriteStep {
  Response response;
  std::vector<StoredEvent> events;
  bool keep = false;
};
WriteStep execute_write(const Platform& platform, const Route& route, const Request& request,
                        store::Db& db);

// Before a body is read: the refusal of a request whose route needs a session
// and whose token resolves to none (on a reader, from the head alone), so that
// nobody without a session can make the server hold a large body.
std::optional<Response> refuse_without_session(const Platform& platform, const Route& route,
                                               const Request& request, store::Db& db);

// A write route's precheck (Rules::precheck) on the hashing pool's connection:
// nullopt when the write may go on (`request.prechecked` holds the result),
// else the answer. Never throws.
std::optional<Response> run_precheck(const Platform& platform, const Route& route, Request& request,
                                     store::Db& db);

// The 500 for a request that threw; the cause goes to the log, never to the answer.
Response failed(const Request& request, std::exception_ptr error);

// The answer for a path outside the route table (the UI) or a request the route
// table does not take (404 / 405), CORS applied by the caller.
Response answer_unrouted(const Platform& platform, const Request& request,
                         const Router::Match& match);

// Adds the headers every answer carries (CORS, request id).
void finish(const Request& request, Response& response);

}  // namespace verbix::backend
