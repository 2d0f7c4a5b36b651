/*
 * Keeps two records in the database: a log of events in seq order, and the answers already given
 * to requests. append_event writes an event and returns it with its seq; events_after reads on
 * from a known seq, and latest_seq gives the point to start from. envelope turns a stored event
 * into the JSON form for clients. find_answer and keep_answer work as a pair under scope, route
 * and key, so a repeated request can get its first answer.
 */
#include "store/change_log.h"

namespace verbix::backend {

// The branch id is sent as text, so 7 becomes "7", while seq stays a number. Missing entity and
// branch values are sent as null, but sourceClientId is left out altogether. Organisation,
// register and device ids are not included.
json StoredEvent::envelope() const {
  json out = json::object();
  out["seq"] = seq;
  out["event"] = name;
  out["module"] = module;
  out["entityType"] = entity_type.empty() ? json(nullptr) : json(entity_type);
  out["entityId"] = entity_id.empty() ? json(nullptr) : json(entity_id);
  out["branchId"] = branch_id ? json(std::to_string(*branch_id)) : json(nullptr);
  out["payload"] = payload;
  out["version"] = 1;
  out["createdAt"] = created_at;
  if (source_client_id) out["sourceClientId"] = *source_client_id;
  return out;
}

namespace store {
namespace {

std::optional<std::string> non_empty(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional(text);
}

}  // namespace

// Needs every column of the events table that is named here, which is why events_after can select
// *.
StoredEvent read_event(const Row& row) {
  StoredEvent e;
  e.seq = row.get<std::int64_t>("seq");
  e.organisation_id = row.get<std::optional<std::int64_t>>("organisation_id");
  e.branch_id = row.get<std::optional<std::int64_t>>("branch_id");
  e.register_id = row.get<std::optional<std::int64_t>>("register_id");
  e.device_id = row.get<std::optional<std::int64_t>>("device_id");
  e.name = row.get<std::string>("event");
  e.module = row.get<std::string>("module");
  e.entity_type = row.get<std::optional<std::string>>("entity_type").value_or("");
  e.entity_id = row.get<std::optional<std::string>>("entity_id").value_or("");
  e.payload = row.get<json>("payload");
  e.source_client_id = row.get<std::optional<std::string>>("source_client_id");
  e.created_at = row.get<std::string>("created_at");
  return e;
}

std::optional<StoredAnswer> find_answer(Db& db, std::int64_t scope, std::string_view route,
                                        std::string_view key) {
  // The original request comes back with the answer, so the caller can tell a true repeat from a
  // key reused for something else.
  return db
      .query("SELECT request, answer FROM idempotency WHERE scope = ?1 AND route = ?2 AND key = ?3")
      .bind_all(scope, route, key)
      .first([](Row row) {
        return StoredAnswer{row.get<json>("request"), row.get<json>("answer")};
      });
}

void keep_answer(Db& db, std::int64_t scope, std::string_view route, std::string_view key,
                 const json& request, const json& answer, TimePoint now) {
  // A plain insert that does not replace an earlier answer, so call find_answer first.
  db.query(
        "INSERT INTO idempotency (scope, route, key, request, answer, created_at)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
      .bind_all(scope, route, key, request, answer, iso8601(now))
      .run();
}

StoredEvent append_event(Db& db, std::optional<std::int64_t> organisation_id, const Event& event,
                         std::optional<std::string> source_client_id, TimePoint now) {
  StoredEvent stored{.organisation_id = organisation_id,
                     .branch_id = event.branch_id,
                     .register_id = event.register_id,
                     .device_id = event.device_id,
                     .name = event.name,
                     .module = event.module,
                     .entity_type = event.entity_type,
                     .entity_id = event.entity_id,
                     .payload = event.payload,
                     .source_client_id = std::move(source_client_id),
                     .created_at = iso8601(now)};
  db.query(
        "INSERT INTO events (organisation_id, branch_id, register_id, device_id, event, module,"
        " entity_type, entity_id, payload, source_client_id, created_at)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)")
      .bind_all(stored.organisation_id, stored.branch_id, stored.register_id, stored.device_id,
                stored.name, stored.module, non_empty(stored.entity_type),
                non_empty(stored.entity_id), stored.payload, stored.source_client_id,
                stored.created_at)
      .run();
  // The database assigns seq, so it is known only after the insert and must be read before another
  // one on this connection.
  stored.seq = db.last_insert_id();
  return stored;
}

std::vector<StoredEvent> events_after(Db& db, std::int64_t organisation_id,
                                      std::optional<std::int64_t> branch_id, std::int64_t since,
                                      int limit) {
  // Events without a branch reach every branch, and a call without a branch gets them all. The
  // bound is exclusive: since 40 starts at 41 or the next seq present, so a caller continues by
  // passing the last seq it received.
  auto query = db.query(
      "SELECT * FROM events WHERE seq > ?1 AND organisation_id = ?2"
      " AND (branch_id IS NULL OR CAST(?3 AS BIGINT) IS NULL OR branch_id = ?3) ORDER BY seq LIMIT "
      "?4");
  query.bind_all(since, organisation_id, branch_id, limit);
  std::vector<StoredEvent> out;
  while (query.next()) out.push_back(read_event(query.row()));
  return out;
}

// Covers all organisations together. An empty log gives 0, from which events_after reads
// everything.
std::int64_t latest_seq(Db& db) {
  return db.query("SELECT COALESCE(MAX(seq), 0) AS seq FROM events")
      .first([](Row row) { return row.get<std::int64_t>("seq"); })
      .value_or(0);
}

}  // namespace store
}  // namespace verbix::backend
