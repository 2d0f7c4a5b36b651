// Print jobs in the store. The queue's rules (who may claim, what a failure
// does) live in api/print_queue; this file only reads and writes rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "store/db.h"

namespace verbix::backend::store {

struct PrintJob {
  std::int64_t id = 0;
  std::int64_t organisation_id = 0;
  std::optional<std::int64_t> branch_id;
  std::int64_t target_device_id = 0;
  std::optional<std::int64_t> target_register_id;
  std::optional<std::int64_t> source_device_id;
  std::optional<std::int64_t> sale_id;
  std::optional<std::int64_t> reprint_of_job_id;
  std::string kind;    // "sale", "reprint", "precheck"
  std::string status;  // see rules/print_queue.h
  int attempt_count = 0;
  int max_attempts = 0;
  json payload = json::object();
  std::optional<std::string> error_code;
  std::optional<std::string> error;
  std::optional<bool> retryable;
  std::optional<bool> uncertain;
  std::string created_at;
  std::optional<std::string> queued_at;
  std::optional<std::string> claimed_at;
  std::optional<std::string> started_at;
  std::optional<std::string> finished_at;
  std::string updated_at;
};

// Inserts the job and fills in its id.
void insert_print_job(Db& db, PrintJob& job);
// Writes back everything that changes after creation: status, attempts, the
// last failure and the times.
void update_print_job(Db& db, const PrintJob& job);

std::optional<PrintJob> find_print_job(Db& db, std::int64_t organisation_id, std::int64_t id);
// The queued job of this device that entered the queue first.
std::optional<PrintJob> first_queued_job(Db& db, std::int64_t organisation_id,
                                         std::int64_t device_id);
// Jobs a till sent or prints, or of its branch; newest first.
std::vector<PrintJob> list_print_jobs(Db& db, std::int64_t organisation_id, std::int64_t device_id,
                                      std::optional<std::int64_t> branch_id, int limit);
// The newest job that printed this sale, for a reprint to point back at.
std::optional<std::int64_t> last_job_of_sale(Db& db, std::int64_t organisation_id,
                                             std::int64_t sale_id);

// Jobs left behind: queued since `queued_before`, claimed since `claimed_before`
// without being started, started since `started_before` without a result.
struct StaleBefore {
  std::string queued;
  std::string claimed;
  std::string started;
};
std::vector<PrintJob> stale_print_jobs(Db& db, std::int64_t organisation_id,
                                       const StaleBefore& before);

// A staff member's full name, printed as the cashier.
std::optional<std::string> staff_name(Db& db, std::int64_t organisation_id, std::int64_t user_id);

}  // namespace verbix::backend::store
