#include "platform/write_group.h"

#include <exception>
#include <string>
#include <vector>

#include "http/responses.h"
#include "log.h"

namespace verbix::backend {
namespace {

// A write that ran in the group and waits for the group's outcome.
struct Ran {
  WriteJob job;
  Response response;
  std::vector<StoredEvent> events;
  bool kept = false;
};

Ran run_in_savepoint(const Platform& platform, store::Db& db, WriteJob job) {
  Ran ran{.job = std::move(job)};
  try {
    store::Savepoint savepoint(db);
    WriteStep step = execute_write(platform, *ran.job.route, *ran.job.request, db);
    if (step.keep) {
      savepoint.release();
      ran.events = std::move(step.events);
      ran.kept = true;
    } else {
      savepoint.roll_back();
    }
    ran.response = std::move(step.response);
  } catch (...) {
    // The savepoint has undone the write; the others in the group stand.
    ran.response = failed(*ran.job.request, std::current_exception());
  }
  return ran;
}

void deliver(WriteJob& job, Response response) {
  try {
    job.deliver(std::move(response));
  } catch (const std::exception& e) {
    log_error(job.request->request_id + ": answer not delivered: " + e.what());
  }
}

// Commits what the group kept, then pushes its events and releases the answers;
// or, when the commit (or the transaction) failed, answers every write 500.
void finish(const Platform& platform, std::optional<store::Transaction>& transaction,
            std::vector<Ran>& group, bool transaction_lost) {
  bool kept = false;
  for (const Ran& ran : group) kept = kept || ran.kept;
  bool failed_group = transaction_lost;
  if (kept && !transaction_lost) {
    try {
      transaction->commit();
    } catch (const std::exception& e) {
      log_error("writer: a group of " + std::to_string(group.size()) +
                " writes failed to commit: " + e.what());
      failed_group = true;
    }
  }
  transaction.reset();  // rolls back whatever was not committed

  if (failed_group) {
    for (Ran& ran : group) deliver(ran.job, internal_error());
    return;
  }
  std::vector<StoredEvent> events;
  for (Ran& ran : group) {
    events.insert(events.end(), std::make_move_iterator(ran.events.begin()),
                  std::make_move_iterator(ran.events.end()));
  }
  if (platform.publish && !events.empty()) {
    try {
      platform.publish(events);
    } catch (const std::exception& e) {
      // Committed all the same; the tills pull what they missed at their next catch-up.
      log_error(std::string("writer: publishing failed: ") + e.what());
    }
  }
  for (Ran& ran : group) deliver(ran.job, std::move(ran.response));
}

}  // namespace

void run_write_group(const Platform& platform, store::Db& db, WriteJob first, const NextWrite& next,
                     const GroupLimits& limits) {
  // Counted from the end of the first write: what the others add to its wait.
  std::optional<std::chrono::steady_clock::time_point> first_done;
  std::size_t taken = 1;
  auto more = [&]() -> std::optional<WriteJob> {
    const auto now = std::chrono::steady_clock::now();
    if (!first_done) first_done = now;
    if (!next || taken >= limits.max_jobs || now - *first_done >= limits.max_work) {
      return std::nullopt;
    }
    auto job = next();
    if (job) ++taken;
    return job;
  };

  std::optional<WriteJob> job = std::move(first);
  while (job) {
    std::optional<store::Transaction> transaction;
    try {
      transaction.emplace(db);
    } catch (...) {
      deliver(*job, failed(*job->request, std::current_exception()));
      job = more();
      continue;
    }
    std::vector<Ran> group;
    bool lost = false;
    while (job && !lost) {
      group.push_back(run_in_savepoint(platform, db, std::move(*job)));
      // SQLite ends the whole transaction on some failures (I/O, disk full):
      // the writes before this one went with it, and the rest start afresh.
      lost = !db.in_transaction();
      job = lost ? std::nullopt : more();
    }
    finish(platform, transaction, group, lost);
    if (lost) job = more();
  }
}

}  // namespace verbix::backend
