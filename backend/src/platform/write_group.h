// Group commit on the writer. Every write waits for its COMMIT, and with a
// durable store the sync to disk is most of a write's cost; writes that queue
// up while the writer works therefore share one transaction and one sync.
//
// Each write runs in a savepoint of its own, so one that is refused or fails is
// undone alone and answered exactly as if it had run by itself; its stored
// answer, approval token and event rows go with it. The others never see its
// outcome. Answers and published events wait for the group's COMMIT: nothing
// is confirmed or announced that is not on disk. A COMMIT that fails answers
// every write of the group 500 and publishes nothing. The event log's sequence
// is still the commit order, since the writes run one after another.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

#include "platform/dispatch.h"

namespace verbix::backend {

// A write waiting for the writer: the routed request and where its answer goes.
struct WriteJob {
  const Route* route = nullptr;
  const Request* request = nullptr;
  std::function<void(Response)> deliver;  // called once, after the group's outcome is known
};

// How large a group may grow, so that its first answers are not held back long.
struct GroupLimits {
  std::size_t max_jobs = 32;
  // Once the writes after the first have taken this long, the group commits
  // instead of taking more: the most they add to the first one's wait.
  std::chrono::microseconds max_work = std::chrono::milliseconds(4);
};

// The next queued write, or nullopt when none is waiting right now.
using NextWrite = std::function<std::optional<WriteJob>()>;

// Runs `first` and then, within `limits`, the writes `next` hands out, as one
// group (or several, when SQLite ends a transaction on its own); every write
// is answered through its `deliver`. Never throws.
void run_write_group(const Platform& platform, store::Db& db, WriteJob first, const NextWrite& next,
                     const GroupLimits& limits);

}  // namespace verbix::backend
