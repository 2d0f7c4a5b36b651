// Control events the tills report: a cleared receipt, a deleted line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "core/clock.h"
#include "store/db.h"

namespace verbix::backend::store {

struct ControlEvent {
  std::int64_t id = 0;
  std::string event_type;
  std::string idempotency_key;
  std::optional<std::int64_t> branch_id;
  std::optional<std::int64_t> register_id;
  std::optional<std::int64_t> user_id;
  json details;
  std::string created_at;
};

struct RecordedControlEvent {
  ControlEvent event;
  bool replayed = false;  // the key was already recorded; the first report stands
};

RecordedControlEvent record_control_event(Db& db, std::int64_t organisation_id, ControlEvent event,
                                          TimePoint now);

}  // namespace verbix::backend::store
