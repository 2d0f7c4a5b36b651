/*
 * Turns a matched route and its request into an answer: session first, then the rights check, then
 * the handler. Reads go through execute and run_read inside one snapshot; writes go through
 * execute_write and run_write inside a transaction the caller opened, and WriteStep tells that
 * caller whether to keep it. Refusals travel as ApiError values and end in error_response, while
 * exceptions on the read and check paths end in failed. refuse_without_session and run_precheck
 * resolve the session for themselves and pass none on, so run_write resolves it again in its own
 * transaction.
 */
#include "platform/dispatch.h"

#include <exception>
#include <string>

#include "http/cors.h"
#include "http/responses.h"
#include "http/static_files.h"
#include "log.h"
#include "platform/approval_rule.h"
#include "platform/body_json.h"
#include "platform/rights_rule.h"
#include "platform/write_group.h"
#include "store/error.h"

namespace verbix::backend {
namespace {

Response error_response(const ApiError& error) {
  return json_response(error.body(), error.status);
}

Response reply_response(Reply reply) {
  // A file reply is sent with its own status and content type, and its JSON body is ignored;
  // without a file, a 204 drops the body too.
  if (reply.file) {
    Response response;
    response.status = reply.status;
    response.file = std::move(reply.file);
    response.set_header("Content-Type", reply.content_type);
    return response;
  }
  if (reply.status == 204) return no_content();
  return json_response(reply.body, reply.status);
}

// The session a route's rules ask for, or the refusal to answer with.
std::expected<std::optional<Session>, ApiError> resolve(const Platform& platform,
                                                        const Route& route, const Request& request,
                                                        store::Db* db, TimePoint now) {
  if (route.rules.auth == Auth::kNone) return std::optional<Session>{};
  auto token = bearer_token(request.header("authorization"));
  // A route's own resolver takes precedence over the platform-wide one.
  const SessionResolver& resolver =
      route.rules.resolve_session ? route.rules.resolve_session : platform.resolve_session;
  if (token && resolver && db != nullptr) {
    auto session = resolver(*db, *token, now);
    if (session) return std::optional<Session>(std::move(*session));
    // On a kSession route the resolver's own error is the answer. Where the session is optional, a
    // token that does not resolve falls through and the request goes on without a session.
    if (route.rules.auth == Auth::kSession) return std::unexpected(std::move(session).error());
  }
  if (route.rules.auth == Auth::kSession) return std::unexpected(ApiError::session_required());
  return std::optional<Session>{};
}

Response run_read(const Platform& platform, const Route& route, const Request& request,
                  const json& body, store::Db* db, TimePoint now) {
  // One snapshot for the whole handler, so it never sees half of a later write.
  if (!route.rules.approval.empty()) {
    // Caught in execute and answered as a 500, so a read route declared with approval fails on its
    // first request instead of running without the approval.
    throw std::logic_error(route.method + " " + route.pattern +
                           ": admin approval guards write routes only");
  }
  // Opened before the session is resolved, so the token and the handler's data are read from the
  // same state. It stays empty for a route run without a store connection.
  std::optional<store::Transaction> snapshot;
  if (db != nullptr) snapshot.emplace(*db);
  auto session = resolve(platform, route, request, db, now);
  if (!session) return error_response(session.error());
  Call call(request, body, std::move(*session), now, db, *platform.services, nullptr);
  if (auto allowed = check_rights(call, route.rules); !allowed) {
    return error_response(allowed.error());
  }
  Outcome outcome = route.handler(call);
  if (!outcome) return error_response(outcome.error());
  return reply_response(std::move(*outcome));
}

// Leaves `keep` false and `events` empty, which tells the caller to undo the write and publish
// nothing for it.
WriteStep refused(const ApiError& error) {
  return {.response = error_response(error)};
}

// The write helper: the whole write in the caller's transaction, its answer
// kept under the client's key, its events appended to the log (and pushed by
// the caller only after the commit).
WriteStep run_write(const Platform& platform, const Route& route, const Request& request,
                    const json& body, store::Db& db, TimePoint now) {
  auto session = resolve(platform, route, request, &db, now);
  if (!session) return refused(session.error());
  // Part of the replay lookup, so two organisations may use the same key on the same route without
  // meeting; requests without a session share scope 0.
  const std::int64_t scope = *session ? (*session)->organisation_id : 0;
  const std::string route_id = route.method + " " + route.pattern;
  std::vector<Event> events;
  // The session is passed without std::move, unlike in run_read, because the approval check and
  // the events below still read it.
  Call call(request, body, *session, now, &db, *platform.services, &events);
  // Before the replay too: a stored answer is not for a locked till or another employee.
  if (auto allowed = check_rights(call, route.rules); !allowed) return refused(allowed.error());

  std::string key;
  if (!route.rules.key.empty()) {
    auto value = Fields::body(body).text(route.rules.key);
    if (!value) return refused(value.error());
    key = std::move(*value);
    // The key was trimmed by Fields::text, so "a1" and " a1 " find the same stored answer. A hit
    // returns before the approval, the handler and the events, so a repeated request does its work
    // once.
    if (auto stored = store::find_answer(db, scope, route_id, key)) {
      if (route.rules.replay_check) {
        auto replay = route.rules.replay_check(stored->request, stored->answer, body);
        if (!replay) {
          return refused(replay.error());
        }
      }
      stored->answer["replayed"] = true;
      return {.response = json_response(stored->answer)};  // changes nothing
    }
  }

  // After the replay: a repeat changes nothing, so it needs no second approval.
  if (!route.rules.approval.empty() && *session) {
    // Without an approval_scope every listed permission applies; with one, only those it accepts
    // for this call are handed to the approval check.
    std::vector<std::string> applies;
    for (const auto& permission : route.rules.approval) {
      if (!route.rules.approval_scope || route.rules.approval_scope(permission, call)) {
        applies.push_back(permission);
      }
    }
    if (auto approved = check_admin_approval(db, **session, applies, request, body, now);
        !approved) {
      return refused(approved.error());
    }
  }

  Outcome outcome = route.handler(call);
  if (!outcome) return refused(outcome.error());  // the caller rolls it back

  if (!key.empty()) {
    // The "replayed" flag has to be added as a member of the body, so an array or a plain value
    // cannot be answered here. Throwing leaves the transaction uncommitted.
    if (!outcome->body.is_object()) {
      throw std::logic_error(route_id + " must answer a keyed write with a JSON object");
    }
    if (!outcome->body.contains("replayed")) outcome->body["replayed"] = false;
    // Stored in the same transaction as the handler's changes, so the answer and its effects are
    // committed or rolled back together.
    store::keep_answer(db, scope, route_id, key, body, outcome->body, now);
  }
  WriteStep step;
  std::optional<std::string> source = call.source_client_id();
  for (Event& event : events) {
    // An event that names no branch takes the session's branch; one already set by the handler is
    // left alone.
    if (!event.branch_id && *session) event.branch_id = (*session)->branch_id;
    std::optional<std::int64_t> organisation;
    if (*session) organisation = (*session)->organisation_id;
    step.events.push_back(store::append_event(db, organisation, event, source, now));
  }
  // Comes after keep_answer, because it moves the outcome away.
  step.response = reply_response(std::move(*outcome));
  step.keep = true;
  return step;
}

// Read once per request by its callers, so session, handler and stored answer agree on the time.
TimePoint now_of(const Platform& platform) {
  return platform.clock ? platform.clock() : std::chrono::system_clock::now();
}

}  // namespace

bool is_routed_path(std::string_view path) {
  for (std::string_view prefix : {std::string_view("/api"), std::string_view("/socket.io")}) {
    // The prefix must end at a segment border: "/api" and "/api/x" match, "/apiary" does not. The
    // size test comes first, so the index stays within the path.
    if (path.starts_with(prefix) && (path.size() == prefix.size() || path[prefix.size()] == '/')) {
      return true;
    }
  }
  return false;
}

Response execute(const Platform& platform, const Route& route, const Request& request,
                 store::Db* db) {
  if (Router::work_of(route) == Work::kWrite) {
    // Starts as a 500, so the client still gets a valid answer if the group ends without calling
    // the callback below.
    Response response = internal_error();
    if (db == nullptr) {
      log_error(route.method + " " + route.pattern + ": a write route ran without the writer");
      return response;
    }
    run_write_group(
        platform, *db,
        WriteJob{&route, &request, [&](Response answer) { response = std::move(answer); }}, {}, {});
    return response;
  }
  try {
    auto body = parse_body(request.body);
    if (!body) return error_response(body.error());
    return run_read(platform, route, request, *body, db, now_of(platform));
  } catch (...) {
    return failed(request, std::current_exception());
  }
}

// Has no catch, unlike execute: a store or handler exception must reach the owner of the
// transaction. A body that does not parse is refused before the store is touched.
WriteStep execute_write(const Platform& platform, const Route& route, const Request& request,
                        store::Db& db) {
  auto body = parse_body(request.body);
  if (!body) return refused(body.error());
  return run_write(platform, route, request, *body, db, now_of(platform));
}

Response failed(const Request& request, std::exception_ptr error) {
  const std::string what = request.request_id + " " + request.method + " " + request.path;
  // Rethrowing lets the catch clauses pick the log text by type. `error` must not be null; callers
  // here pass std::current_exception() from inside a catch block, which meets that.
  try {
    std::rethrow_exception(error);
  } catch (const store::StoreError& e) {
    log_error(what + ": store failed: " + e.what());
  } catch (const std::exception& e) {
    log_error(what + " failed: " + e.what());
  } catch (...) {
    log_error(what + " failed with an unknown exception");
  }
  return internal_error();
}

Response answer_unrouted(const Platform& platform, const Request& request,
                         const Router::Match& match) {
  // Tested before the path, so a preflight is answered for UI paths as well as API ones.
  if (request.method == "OPTIONS") return preflight(request);
  if (!is_routed_path(request.path)) {
    if (platform.ui_dir.empty()) return not_found();
    return serve_static(platform.ui_dir, request);
  }
  if (match.outcome == Router::Outcome::kMethodNotAllowed) return method_not_allowed(match.allow);
  return not_found();
}

std::optional<Response> refuse_without_session(const Platform& platform, const Route& route,
                                               const Request& request, store::Db& db) {
  try {
    store::Transaction snapshot(db);
    auto session = resolve(platform, route, request, &db, now_of(platform));
    // resolve refuses only kSession routes, so a route with another kind of auth passes here even
    // with a bad token.
    if (!session) return error_response(session.error());
    return std::nullopt;
  } catch (...) {
    return failed(request, std::current_exception());
  }
}

std::optional<Response> run_precheck(const Platform& platform, const Route& route, Request& request,
                                     store::Db& db) {
  try {
    auto body = parse_body(request.body);
    if (!body) return error_response(body.error());
    const TimePoint now = now_of(platform);
    store::Transaction snapshot(db);
    auto session = resolve(platform, route, request, &db, now);
    if (!session) return error_response(session.error());
    Call call(request, *body, std::move(*session), now, &db, *platform.services, nullptr);
    auto found = route.rules.precheck(call);
    if (!found) return error_response(found.error());
    // The result travels on the request, which is why it is taken by non-const reference; the body
    // parsed here is dropped and execute_write parses it again.
    request.prechecked = std::move(*found);
    return std::nullopt;
  } catch (...) {
    return failed(request, std::current_exception());
  }
}

void finish(const Request& request, Response& response) {
  apply_cors(request, response);
  if (!request.request_id.empty()) response.set_header("X-Request-Id", request.request_id);
}

}  // namespace verbix::backend
