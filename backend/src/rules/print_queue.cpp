/*
 * Moves print jobs through their states, from queued to claimed, started and completed or failed,
 * with expired for those nobody took. queue_print_job creates a job for a till that is online and
 * claim_next hands it to that till's agent, whose reports then drive the later steps. The report
 * functions and retry_by_hand change only the job passed in, so the caller must store it, while
 * queueing, claiming and sweeping write to the store themselves. sweep closes or requeues jobs
 * that stalled and announces those that are queued again.
 */
#include "rules/print_queue.h"

#include <algorithm>

#include "platform/call.h"
#include "platform/fields.h"

namespace verbix::backend {
namespace {

// The paper the target's agent reported, so the receipt is laid out for it.
std::optional<int> reported_paper_width(const store::PrintAgent& agent) {
  // The object check comes first because value() throws on any other JSON type.
  const json& width = agent.capabilities.is_object()
                          ? agent.capabilities.value("receiptPaperWidthMm", json())
                          : json();
  if (!width.is_number_integer()) return std::nullopt;
  int mm = width.get<int>();
  // For any other width queue_print_job leaves targetPrintProfile out of the payload.
  if (mm != 58 && mm != 80 && mm != 100) return std::nullopt;
  return mm;
}

std::string cashier_name(store::Db& db, std::int64_t organisation_id, const json& sale,
                         std::optional<std::int64_t> fallback) {
  // A malformed cashierId is treated as absent and does not refuse the job. An id without a known
  // name also moves on to the fallback, and the last resort is an empty name.
  auto cashier = Fields::body(sale).optional_id("cashierId");
  std::optional<std::int64_t> from_sale = cashier ? *cashier : std::nullopt;
  for (auto id : {from_sale, fallback}) {
    if (!id) continue;
    if (auto name = store::staff_name(db, organisation_id, *id)) return *name;
  }
  return "";
}

// Clears the marks of the last attempt but keeps attempt_count, so the limit still holds across
// requeues. The error fields stay too, showing why the job came back.
void reopen(store::PrintJob& job, TimePoint now) {
  job.status = print_status::kQueued;
  job.queued_at = iso8601(now);
  job.claimed_at.reset();
  job.started_at.reset();
  job.finished_at.reset();
  job.updated_at = iso8601(now);
}

void close(store::PrintJob& job, const char* status, TimePoint now) {
  job.status = status;
  job.finished_at = iso8601(now);
  job.updated_at = iso8601(now);
}

ApiError wrong_state(const store::PrintJob& job, std::string_view what) {
  return ApiError::conflict("PRINT_JOB_STATE", "Задание печати " + print_status_text(job.status) +
                                                   ": " + std::string(what));
}

}  // namespace

std::string print_status_text(const std::string& status) {
  if (status == print_status::kQueued) return "в очереди";
  if (status == print_status::kClaimed) return "уже взято кассой";
  if (status == print_status::kStarted) return "уже печатается";
  if (status == print_status::kCompleted) return "уже напечатано";
  if (status == print_status::kFailed) return "не напечатано";
  if (status == print_status::kExpired) return "просрочено";
  return "в состоянии " + status;
}

bool agent_online(const store::PrintAgent& agent, TimePoint now) {
  auto seen = parse_iso8601(agent.last_heartbeat_at);
  // A heartbeat time that does not parse counts as offline, and so does one exactly
  // kAgentOnlineFor old.
  return seen && now - *seen < kAgentOnlineFor;
}

// Leaves out the HTTP status, which refusal() carries.
json PrintJobError::to_json() const {
  return json{{"code", code}, {"message", message}};
}

ApiError PrintJobError::refusal() const {
  return ApiError{status, code, message};
}

// Tells an unknown till (404) from a known one that is silent (409), so the user learns whether to
// choose another till or to start this one.
std::expected<store::PrintAgent, PrintJobError> online_target(store::Db& db,
                                                              std::int64_t organisation_id,
                                                              std::int64_t device_id,
                                                              TimePoint now) {
  auto agent = store::find_print_agent(db, organisation_id, device_id);
  if (!agent) {
    return std::unexpected(PrintJobError{
        404, "PRINT_TARGET_UNKNOWN",
        "Касса для печати не найдена. Выберите установленную кассу в настройках принтера."});
  }
  if (!agent_online(*agent, now)) {
    return std::unexpected(PrintJobError{
        409, "PRINT_TARGET_OFFLINE",
        "Касса для печати не в сети. Откройте desktop-кассу с подключённым принтером."});
  }
  return *agent;
}

std::expected<store::PrintJob, PrintJobError> queue_print_job(store::Db& db,
                                                              std::int64_t organisation_id,
                                                              NewPrintJob job, TimePoint now) {
  auto target = online_target(db, organisation_id, job.target_device_id, now);
  if (!target) return std::unexpected(std::move(target).error());

  // A pre-check has no payments, but the agent only prints a sale with a list of them.
  if (!job.sale.contains("payments") || !job.sale["payments"].is_array()) {
    job.sale["payments"] = json::array();
  }
  json payload = {
      {"mode", job.kind},
      {"cashierName", cashier_name(db, organisation_id, job.sale, job.fallback_cashier_id)},
  };
  if (auto width = reported_paper_width(*target)) {
    payload["targetPrintProfile"] = {{"paperWidthMm", *width}};
  }
  // Moved last, since cashier_name above still reads the sale.
  payload["sale"] = std::move(job.sale);

  const std::string at = iso8601(now);
  // Branch and register come from the target's agent, not from the device that asked for the
  // print.
  store::PrintJob row{
      .organisation_id = organisation_id,
      .branch_id = target->branch_id,
      .target_device_id = target->device_id,
      .target_register_id = target->register_id,
      .source_device_id = job.source_device_id,
      .sale_id = job.sale_id,
      .reprint_of_job_id = job.reprint_of_job_id,
      .kind = job.kind,
      .status = print_status::kQueued,
      .attempt_count = 0,
      .max_attempts = kDefaultMaxAttempts,
      .payload = std::move(payload),
      .created_at = at,
      .queued_at = at,
      .updated_at = at,
  };
  store::insert_print_job(db, row);
  return row;
}

std::optional<store::PrintJob> claim_next(store::Db& db, std::int64_t organisation_id,
                                          std::int64_t device_id, TimePoint now) {
  auto job = store::first_queued_job(db, organisation_id, device_id);
  if (!job) return std::nullopt;
  job->status = print_status::kClaimed;
  // Attempts are counted at the claim, so a job that was taken but never started has used one up.
  job->attempt_count += 1;
  job->claimed_at = iso8601(now);
  job->started_at.reset();
  job->updated_at = iso8601(now);
  store::update_print_job(db, *job);
  return job;
}

// With max_attempts 3, a retryable failure puts the job back in the queue after the first and
// second claims and closes it as failed after the third.
void apply_failure(store::PrintJob& job, const FailureReport& report, TimePoint now) {
  job.error_code = report.code;
  job.error = report.error;
  job.retryable = report.retryable;
  job.uncertain = report.uncertain;
  // An uncertain print is never repeated on its own: the receipt may be out already.
  if (report.retryable && !report.uncertain && job.attempt_count < job.max_attempts) {
    reopen(job, now);
  } else {
    close(job, print_status::kFailed, now);
  }
}

Checked<> report_started(store::PrintJob& job, TimePoint now) {
  // A repeated report succeeds without touching the job, so an agent may send it again and the
  // first start time stays.
  if (job.status == print_status::kStarted) return {};
  if (job.status != print_status::kClaimed)
    return std::unexpected(wrong_state(job, "начать печать нельзя"));
  job.status = print_status::kStarted;
  job.started_at = iso8601(now);
  job.updated_at = iso8601(now);
  return {};
}

Checked<> report_completed(store::PrintJob& job, TimePoint now) {
  if (job.status == print_status::kCompleted) return {};
  // Completion is accepted straight from claimed, so a start report that never arrived does not
  // block it.
  if (job.status != print_status::kClaimed && job.status != print_status::kStarted) {
    return std::unexpected(wrong_state(job, "завершить печать нельзя"));
  }
  close(job, print_status::kCompleted, now);
  return {};
}

Checked<> report_failed(store::PrintJob& job, const FailureReport& report, TimePoint now) {
  // Unlike the other two reports, a repeat is refused: the first one already left the job queued
  // or failed, and applying it twice could disturb a new attempt.
  if (job.status != print_status::kClaimed && job.status != print_status::kStarted) {
    return std::unexpected(wrong_state(job, "сообщить об ошибке печати нельзя"));
  }
  apply_failure(job, report, now);
  return {};
}

Checked<> retry_by_hand(store::PrintJob& job, TimePoint now) {
  if (job.status != print_status::kFailed && job.status != print_status::kExpired) {
    return std::unexpected(wrong_state(job, "повторить можно только ненапечатанное задание"));
  }
  // Raises the limit just enough for one more claim: a job at 3 of 3 becomes 3 of 4. One with
  // attempts left keeps its limit.
  job.max_attempts = std::max(job.max_attempts, job.attempt_count + 1);
  reopen(job, now);
  return {};
}

std::vector<store::PrintJob> sweep_stale_jobs(store::Db& db, std::int64_t organisation_id,
                                              TimePoint now) {
  // Each state has its own lifetime, turned here into the latest time that still counts as stale.
  const store::StaleBefore before{.queued = iso8601(now - kQueuedLifetime),
                                  .claimed = iso8601(now - kClaimLifetime),
                                  .started = iso8601(now - kStartedLifetime)};
  std::vector<store::PrintJob> queued_again;
  for (store::PrintJob& job : store::stale_print_jobs(db, organisation_id, before)) {
    if (job.status == print_status::kQueued) {
      job.error_code = "PRINT_JOB_EXPIRED";
      job.error = "Касса не взяла задание печати в течение часа";
      close(job, print_status::kExpired, now);
    } else if (job.status == print_status::kClaimed) {
      // No start was reported, so the job may be repeated: it returns to the queue while attempts
      // remain and is closed as failed after that.
      apply_failure(
          job,
          {"PRINT_CLAIM_ABANDONED", "Касса взяла задание печати, но не начала печать", true, false},
          now);
    } else {
      // Printing had begun and paper may be out, so the job is closed as failed and waits for
      // retry_by_hand.
      apply_failure(
          job,
          {"PRINT_OUTCOME_UNCERTAIN", "Касса начала печать, но не сообщила результат", false, true},
          now);
    }
    store::update_print_job(db, job);
    // Every swept job is stored, but only those back in the queue are returned, as only they can
    // be claimed again.
    if (job.status == print_status::kQueued) queued_again.push_back(job);
  }
  return queued_again;
}

// Addressed to the target's branch, register and device, with the ids in the payload sent as
// strings.
Event job_available(const store::PrintJob& job) {
  return Event{.name = "print-job:available",
               .module = "general",
               .branch_id = job.branch_id,
               .register_id = job.target_register_id,
               .device_id = job.target_device_id,
               .entity_type = "print-job",
               .entity_id = std::to_string(job.id),
               .payload = {{"jobId", std::to_string(job.id)},
                           {"targetDeviceId", std::to_string(job.target_device_id)},
                           {"status", job.status}}};
}

void sweep(Call& call) {
  for (const store::PrintJob& job :
       sweep_stale_jobs(call.db(), call.till().organisation_id, call.now)) {
    // Requeued jobs are announced again so that the target till can learn there is something to
    // claim.
    call.emit(job_available(job));
  }
}

}  // namespace verbix::backend
