// The print job queue's rules: which device may print, what a new job holds,
// how an agent's claim and its reports move a job, and when a forgotten job
// leaves the queue. Handlers of the printing families and the sale creation
// use these; the rows themselves are in store/print_job_repository.
//
//   QUEUED --claim--> CLAIMED --started--> STARTED --complete--> COMPLETED
//      ^                 |                    |
//      +---- retryable --+---- fail ----------+--> FAILED (no attempts left,
//            failure with attempts left               or the outcome is uncertain)
//   QUEUED for an hour --> EXPIRED
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "platform/api_error.h"
#include "store/change_log.h"
#include "store/print_agent_repository.h"
#include "store/print_job_repository.h"

namespace verbix::backend {

class Call;

// How a reprint reads a stored sale as its receipt shows it; nullopt when the
// organisation has no such sale. The sales family provides it.
using FindSale = std::function<std::optional<json>(store::Db& db, std::int64_t organisation_id,
                                                   std::int64_t sale_id)>;

namespace print_status {
inline constexpr const char* kQueued = "QUEUED";
inline constexpr const char* kClaimed = "CLAIMED";
inline constexpr const char* kStarted = "STARTED";
inline constexpr const char* kCompleted = "COMPLETED";
inline constexpr const char* kFailed = "FAILED";
inline constexpr const char* kExpired = "EXPIRED";
}  // namespace print_status

// The state in words, for refusals shown to the cashier.
std::string print_status_text(const std::string& status);

inline constexpr int kDefaultMaxAttempts = 5;
// Agents send a heartbeat every 30 s (45 s on slow tills); three missed ones
// and the till no longer counts as a place to print.
inline constexpr std::chrono::seconds kAgentOnlineFor{90};
// A receipt nobody printed within an hour is no longer wanted.
inline constexpr std::chrono::hours kQueuedLifetime{1};
// An agent reports "started" right after preparing the receipt; a claim that
// stays unstarted this long was lost (the answer never arrived, the till closed).
inline constexpr std::chrono::minutes kClaimLifetime{5};
// A started print that never reported its outcome; paper may have come out.
inline constexpr std::chrono::minutes kStartedLifetime{10};

bool agent_online(const store::PrintAgent& agent, TimePoint now);

// Why a job could not be queued; sales answer it as `printJobError`.
struct PrintJobError {
  int status = 409;
  std::string code;  // "PRINT_TARGET_UNKNOWN", "PRINT_TARGET_OFFLINE"
  std::string message;

  json to_json() const;  // {code, message}
  ApiError refusal() const;
};

// The device a job should print on: a print agent of this organisation whose
// last heartbeat is recent.
std::expected<store::PrintAgent, PrintJobError> online_target(store::Db& db,
                                                              std::int64_t organisation_id,
                                                              std::int64_t device_id,
                                                              TimePoint now);

struct NewPrintJob {
  std::string kind;  // "sale", "reprint", "precheck"
  json sale;         // the sale as the receipt shows it
  std::optional<std::int64_t> sale_id;
  std::int64_t target_device_id = 0;
  std::optional<std::int64_t> source_device_id;
  // Printed as the cashier when the sale's `cashierId` names nobody of the organisation.
  std::optional<std::int64_t> fallback_cashier_id;
  std::optional<std::int64_t> reprint_of_job_id;
};

// Queues a job on an online target. The caller announces it (job_available).
std::expected<store::PrintJob, PrintJobError> queue_print_job(store::Db& db,
                                                              std::int64_t organisation_id,
                                                              NewPrintJob job, TimePoint now);

// The agent's claim: the device's first queued job becomes CLAIMED, one more attempt.
std::optional<store::PrintJob> claim_next(store::Db& db, std::int64_t organisation_id,
                                          std::int64_t device_id, TimePoint now);

struct FailureReport {
  std::string code;
  std::string error;
  bool retryable = false;
  bool uncertain = false;
};
// What a failure does to a claimed or started job: back to the queue while it
// is retryable, certain and has attempts left; otherwise FAILED.
void apply_failure(store::PrintJob& job, const FailureReport& report, TimePoint now);

// The agent's reports on a job it claimed. A report that does not fit the
// job's state is refused (409) and changes nothing; a repeated "started" or
// "complete" is answered with the job as it is.
Checked<> report_started(store::PrintJob& job, TimePoint now);
Checked<> report_completed(store::PrintJob& job, TimePoint now);
Checked<> report_failed(store::PrintJob& job, const FailureReport& report, TimePoint now);
// A FAILED or EXPIRED job queued again from a till, with at least one attempt left.
Checked<> retry_by_hand(store::PrintJob& job, TimePoint now);

// Ends or requeues the organisation's forgotten jobs; returns those queued again.
std::vector<store::PrintJob> sweep_stale_jobs(store::Db& db, std::int64_t organisation_id,
                                              TimePoint now);

// "print-job:available" for the job's target device only.
Event job_available(const store::PrintJob& job);
// Sweeps the caller's organisation and announces what went back to the queue.
void sweep(Call& call);

}  // namespace verbix::backend
