/*
 * Turns stored print jobs and print agents into the JSON objects that tills read. Both builders
 * send ids through the same text form and keep every key in place, with null for an absent value.
 */
#include "wire/printing_json.h"

#include "rules/print_queue.h"

namespace verbix::backend {
namespace {

// Tells an absent id from a zero one: no value gives null, 0 gives "0".
json id_text(std::optional<std::int64_t> id) {
  return id ? json(std::to_string(*id)) : json(nullptr);
}

}  // namespace

// needsReview is derived, not stored: it is true only for a failed job whose uncertain flag is set
// to true. A flag without a value counts as false there, though `uncertain` itself goes out as
// null.
json print_job_json(const store::PrintJob& job) {
  return json{
      {"id", std::to_string(job.id)},
      {"branchId", id_text(job.branch_id)},
      {"targetRegisterId", id_text(job.target_register_id)},
      {"targetDeviceId", std::to_string(job.target_device_id)},
      {"sourceDeviceId", id_text(job.source_device_id)},
      {"saleId", or_null(job.sale_id)},
      {"reprintOfJobId", id_text(job.reprint_of_job_id)},
      {"kind", job.kind},
      {"status", job.status},
      {"attemptCount", job.attempt_count},
      {"maxAttempts", job.max_attempts},
      {"payload", job.payload},
      {"errorCode", or_null(job.error_code)},
      {"error", or_null(job.error)},
      {"retryable", or_null(job.retryable)},
      {"uncertain", or_null(job.uncertain)},
      // A print that may have come out needs a person to look before printing again.
      {"needsReview", job.status == print_status::kFailed && job.uncertain.value_or(false)},
      {"createdAt", job.created_at},
      {"queuedAt", or_null(job.queued_at)},
      {"claimedAt", or_null(job.claimed_at)},
      {"startedAt", or_null(job.started_at)},
      {"finishedAt", or_null(job.finished_at)},
      {"updatedAt", job.updated_at},
  };
}

// `online` is worked out from the agent and `now` when the object is built, so it holds for that
// moment only. Passing the same `now` for a whole list judges all agents alike.
json print_target_json(const store::PrintAgent& agent, TimePoint now) {
  return json{
      {"deviceId", std::to_string(agent.device_id)},
      {"registerId", id_text(agent.register_id)},
      {"branchId", id_text(agent.branch_id)},
      {"online", agent_online(agent, now)},
      {"protocolVersion", agent.protocol_version},
      {"registerName", agent.register_name},
      {"branchName", agent.branch_name},
      {"deviceName", agent.device_name},
      {"agentVersion", agent.agent_version},
      {"capabilities", agent.capabilities},
      {"lastHeartbeatAt", agent.last_heartbeat_at},
  };
}

}  // namespace verbix::backend
