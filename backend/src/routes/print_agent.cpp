// The print agent of a desktop till: its heartbeat, and the jobs it claims one
// by one and reports on. Only the device a job is addressed to may touch it.
#include "common/try.h"
#include "platform/path_id.h"
#include "routes/routes.h"
#include "rules/print_queue.h"
#include "wire/printing_json.h"

namespace verbix::backend {
namespace {

// The body is checked in full before anything is written, so a refused heartbeat leaves the stored
// agent as it was.
Outcome heartbeat(Call& call) {
  const Session& till = call.till();
  VERBIX_TRY(auto version, call.body.value_or<std::string>("agentVersion", ""));
  // An agent that does not state a protocol is taken to speak version 1; 0 and negative numbers
  // are refused.
  VERBIX_TRY(auto protocol, call.body.value_or<std::int32_t>("protocolVersion", 1));
  if (protocol < 1) return std::unexpected(call.body.invalid("protocolVersion", "не меньше 1"));
  VERBIX_TRY(auto capabilities, call.body.value_or<json>("capabilities", json::object()));
  if (!capabilities.is_object()) {
    return std::unexpected(call.body.invalid("capabilities", "объектом"));
  }
  // Device, organisation, branch and register come from the session, not the body, so an agent can
  // report only for its own till.
  store::save_print_agent(call.db(), {.device_id = till.device_id,
                                      .organisation_id = till.organisation_id,
                                      .branch_id = till.branch_id,
                                      .register_id = till.register_id,
                                      .agent_version = version,
                                      .protocol_version = protocol,
                                      .capabilities = capabilities,
                                      .last_heartbeat_at = iso8601(call.now)});
  // Runs after the save, so this heartbeat is already stored when the queue is swept.
  sweep(call);
  // Dereferenced below without a check: it relies on the save above having stored this same
  // device.
  auto agent = store::find_print_agent(call.db(), till.organisation_id, till.device_id);
  return Reply(json{{"agent", print_target_json(*agent, call.now)}});
}

// Sweeps before choosing, so the choice is made from an up-to-date queue. Having nothing to print
// is a normal answer with a null job, not an error.
Outcome claim(Call& call) {
  const Session& till = call.till();
  sweep(call);
  auto job = claim_next(call.db(), till.organisation_id, till.device_id, call.now);
  return Reply(json{{"job", job ? print_job_json(*job) : json(nullptr)}});
}

// One answer for an unreadable id and for an id that matches no job.
ApiError job_not_found() {
  return ApiError::not_found("Задание печати не найдено", "PRINT_JOB_NOT_FOUND");
}

// The job in the path, when it is addressed to the calling device.
Checked<store::PrintJob> own_job(Call& call) {
  const Session& till = call.till();
  auto id = path_id(call, "id");
  if (!id) return std::unexpected(job_not_found());
  auto job = store::find_print_job(call.db(), till.organisation_id, *id);
  if (!job) return std::unexpected(job_not_found());
  // The lookup is already limited to the organisation, so the 403 only ever concerns a job of the
  // caller's own organisation.
  if (job->target_device_id != till.device_id) {
    return std::unexpected(
        ApiError::forbidden("PRINT_JOB_OTHER_DEVICE", "Задание печати адресовано другой кассе"));
  }
  return *job;
}

// Shared end of the three reports. The report call is an argument, so it has already run on this
// same job object when the body starts; a refused move returns before the store is touched.
Outcome save(Call& call, store::PrintJob& job, Checked<> moved) {
  if (!moved) return std::unexpected(std::move(moved).error());
  store::update_print_job(call.db(), job);
  // A report can leave the job queued again, and then it is announced anew so that it can be
  // claimed once more.
  if (job.status == print_status::kQueued) call.emit(job_available(job));
  return Reply(json{{"job", print_job_json(job)}});
}

Outcome started(Call& call) {
  VERBIX_TRY(auto job, own_job(call));
  return save(call, job, report_started(job, call.now));
}

Outcome completed(Call& call) {
  VERBIX_TRY(auto job, own_job(call));
  return save(call, job, report_completed(job, call.now));
}

// Parses each field before the job is moved, so a malformed report changes nothing. errorCode is
// required; when the flags are left out, the failure counts as neither retryable nor uncertain.
Outcome failed(Call& call) {
  VERBIX_TRY(auto job, own_job(call));
  VERBIX_TRY(auto code, call.body.text("errorCode"));
  VERBIX_TRY(auto error, call.body.value_or<std::string>("error", ""));
  VERBIX_TRY(auto retryable, call.body.value_or<bool>("retryable", false));
  VERBIX_TRY(auto uncertain, call.body.value_or<bool>("uncertain", false));
  return save(call, job, report_failed(job, {code, error, retryable, uncertain}, call.now));
}

}  // namespace

// The three job routes go through own_job; heartbeat and claim take the device from the session
// and need no id in the path.
void add_print_agent_routes(Router& router) {
  // The desktop till prints for the shop's other tills whoever is signed in at it.
  const Rules agent{.rights = any_employee()};
  router.post("/api/pos/print-agent/heartbeat", heartbeat, agent);
  router.post("/api/pos/print-agent/claim", claim, agent);
  router.post("/api/pos/print-agent/jobs/{id}/started", started, agent);
  router.post("/api/pos/print-agent/jobs/{id}/complete", completed, agent);
  router.post("/api/pos/print-agent/jobs/{id}/fail", failed, agent);
}

}  // namespace verbix::backend
