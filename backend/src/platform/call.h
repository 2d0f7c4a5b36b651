// What a handler gets: the request, its body and query as typed fields, the
// till's session (resolved once by dispatch), the clock's "now", the store
// connection of the thread it runs on, and, on write routes, a way to announce
// changes. What it returns: a Reply (usually a JSON object) or an ApiError.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "http/message.h"
#include "platform/api_error.h"
#include "platform/fields.h"
#include "platform/session.h"
#include "store/change_log.h"

namespace verbix::backend {

struct Services;

struct Reply {
  int status = 200;
  json body;  // a JSON object; null with 204
  std::optional<std::filesystem::path> file;
  std::string content_type;

  Reply(json object) : body(std::move(object)) {}
  static Reply no_content();
  static Reply file_download(std::filesystem::path path, std::string content_type);
};

using Outcome = std::expected<Reply, ApiError>;

class Call {
 public:
  Call(const Request& request, const json& body, std::optional<Session> session, TimePoint now,
       store::Db* db, Services& services, std::vector<Event>* events);

  const Request& request;
  const Fields body;
  const Fields query;
  const std::optional<Session> session;
  const TimePoint now;
  Services& services;

  // The store connection of the worker running this call (kRead and kWrite routes).
  store::Db& db() const;

  // The session of a route that requires one (dispatch guarantees it is there).
  const Session& till() const;
  // A `{name}` segment of the route's path.
  const std::string& param(const std::string& name) const;
  // The till's realtime client id, from the body or the query, echoed in events
  // so the till that made a change can skip its own echo.
  std::optional<std::string> source_client_id() const;
  // Announces a change; written to the log in the same transaction and pushed
  // after it commits. Only write routes may announce.
  void emit(Event event);

 private:
  store::Db* db_;
  std::vector<Event>* events_;
};

using JsonHandler = std::function<Outcome(Call&)>;

}  // namespace verbix::backend
