// The two tables every write goes through: the stored answers of keyed writes
// (a repeat gets the first answer and changes nothing) and the event log (one
// row per change, in commit order, feeding the realtime push and the pull
// endpoint). Called by the write helper inside its transaction only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "core/clock.h"
#include "store/db.h"

namespace verbix::backend {

// A change as a handler announces it.
struct Event {
  std::string name;    // "sale:created"
  std::string module;  // "sales"
  std::optional<std::int64_t> branch_id;
  std::optional<std::int64_t> register_id;
  std::optional<std::int64_t> device_id;  // for events meant for one device only
  std::string entity_type;
  std::string entity_id;
  json payload = json::object();
};

// A change as the log holds it.
struct StoredEvent {
  std::int64_t seq = 0;
  std::optional<std::int64_t> organisation_id;
  std::optional<std::int64_t> branch_id;
  std::optional<std::int64_t> register_id;
  std::optional<std::int64_t> device_id;
  std::string name;
  std::string module;
  std::string entity_type;
  std::string entity_id;
  json payload;
  std::optional<std::string> source_client_id;
  std::string created_at;

  // The envelope tills receive, pushed or pulled alike.
  json envelope() const;
};

namespace store {

struct StoredAnswer {
  json request;
  json answer;
};

std::optional<StoredAnswer> find_answer(Db& db, std::int64_t scope, std::string_view route,
                                        std::string_view key);
void keep_answer(Db& db, std::int64_t scope, std::string_view route, std::string_view key,
                 const json& request, const json& answer, TimePoint now);

StoredEvent append_event(Db& db, std::optional<std::int64_t> organisation_id, const Event& event,
                         std::optional<std::string> source_client_id, TimePoint now);

// Events of a branch (and those of no branch in its organisation) after `since`, oldest first.
std::vector<StoredEvent> events_after(Db& db, std::int64_t organisation_id,
                                      std::optional<std::int64_t> branch_id, std::int64_t since,
                                      int limit);
std::int64_t latest_seq(Db& db);

// A row of the events table, for readers that select it with tables of their own.
StoredEvent read_event(const Row& row);

}  // namespace store
}  // namespace verbix::backend
