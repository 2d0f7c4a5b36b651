/*
 * Builds the replies handlers return and gives them guarded access to their call. What a route may
 * use depends on what dispatch passed in: a null store or event list, or no session, makes the
 * matching accessor throw logic_error, which marks a mistake in the route and not in the client's
 * request.
 */
#include "platform/call.h"

#include <stdexcept>

namespace verbix::backend {

Reply Reply::no_content() {
  Reply reply(nullptr);
  reply.status = 204;
  return reply;
}

Reply Reply::file_download(std::filesystem::path path, std::string content_type) {
  Reply reply(nullptr);
  reply.file = std::move(path);
  reply.content_type = std::move(content_type);
  return reply;
}

// The request and services are held by reference and must outlive the call.
Call::Call(const Request& request, const json& body, std::optional<Session> session, TimePoint now,
           store::Db* db, Services& services, std::vector<Event>* events)
    : request(request),
      body(Fields::body(body)),
      query(Fields::query(request.query)),
      session(std::move(session)),
      now(now),
      services(services),
      db_(db),
      events_(events) {}

store::Db& Call::db() const {
  if (db_ == nullptr) throw std::logic_error("an inline route has no store");
  return *db_;
}

const Session& Call::till() const {
  if (!session) throw std::logic_error("route reads a session it does not require");
  return *session;
}

const std::string& Call::param(const std::string& name) const {
  // Throws out_of_range when the route's path has no segment of that name.
  return request.params.at(name);
}

std::optional<std::string> Call::source_client_id() const {
  // The body wins over the query. An id that cannot be read, is absent or is empty is passed over
  // without an error.
  for (const Fields* fields : {&body, &query}) {
    auto id = fields->optional<std::string>("sourceClientId");
    if (id && *id && !(*id)->empty()) return **id;
  }
  return std::nullopt;
}

void Call::emit(Event event) {
  if (events_ == nullptr) throw std::logic_error("a read route cannot announce changes");
  events_->push_back(std::move(event));
}

}  // namespace verbix::backend
