// Receipts a till asks another till to print: pre-checks and reprints queued
// for a chosen desktop till, and the jobs' state for whoever asked.
#include <algorithm>

#include "common/try.h"
#include "platform/path_id.h"
#include "routes/routes.h"
#include "rules/print_queue.h"
#include "wire/printing_json.h"

namespace verbix::backend {
namespace {

constexpr int kDefaultListLimit = 30;
// Upper bound of the clamp in list_jobs.
constexpr int kMaxListLimit = 200;

ApiError job_not_found() {
  return ApiError::not_found("Задание печати не найдено", "PRINT_JOB_NOT_FOUND");
}

// Checks the organisation only. Unlike the agent's own routes, the caller need not be the device
// the job is addressed to, since the till that asked for a print follows it here too.
Checked<store::PrintJob> job_in_path(Call& call) {
  auto id = path_id(call, "id");
  if (!id) return std::unexpected(job_not_found());
  auto job = store::find_print_job(call.db(), call.till().organisation_id, *id);
  if (!job) return std::unexpected(job_not_found());
  return *job;
}

// Shared end of pre-checks and reprints. The sweep comes first so that the new job meets an
// up-to-date queue, and the event goes out only if the job was accepted; a refusal announces
// nothing.
Outcome queue(Call& call, NewPrintJob job) {
  sweep(call);
  auto queued = queue_print_job(call.db(), call.till().organisation_id, std::move(job), call.now);
  if (!queued) return std::unexpected(queued.error().refusal());
  call.emit(job_available(*queued));
  return Reply(json{{"job", print_job_json(*queued)}});
}

Outcome list_jobs(Call& call) {
  const Session& till = call.till();
  VERBIX_TRY(auto limit, call.query.value_or<std::int32_t>("limit", kDefaultListLimit));
  // An out-of-range limit is corrected, not refused: 0 becomes 1 and 1000 becomes 200.
  limit = std::clamp(limit, 1, kMaxListLimit);
  json jobs = json::array();
  for (const auto& job : store::list_print_jobs(call.db(), till.organisation_id, till.device_id,
                                                till.branch_id, limit)) {
    jobs.push_back(print_job_json(job));
  }
  return Reply(json{{"jobs", std::move(jobs)}});
}

Outcome get_job(Call& call) {
  VERBIX_TRY(auto job, job_in_path(call));
  return Reply(json{{"job", print_job_json(job)}});
}

// Works on a copy of the job and writes it back last. If the job may not be retried or its target
// is not online, the handler returns early and the stored job keeps its state.
Outcome retry_job(Call& call) {
  sweep(call);
  VERBIX_TRY(auto job, job_in_path(call));
  VERBIX_TRY_VOID(retry_by_hand(job, call.now));
  // Asked again at retry time, because the target may have gone offline since the job was first
  // queued.
  auto target = online_target(call.db(), job.organisation_id, job.target_device_id, call.now);
  if (!target) return std::unexpected(target.error().refusal());
  // Stored before the event is emitted, so the announcement describes the saved state.
  store::update_print_job(call.db(), job);
  call.emit(job_available(job));
  return Reply(json{{"job", print_job_json(job)}});
}

// The open receipt exists only in the request, so it is queued as the till sent it. The one thing
// checked here about its contents is that items is a list.
Outcome queue_precheck(Call& call) {
  const Session& till = call.till();
  VERBIX_TRY(auto target, call.body.id("targetDeviceId"));
  VERBIX_TRY(Fields sale, call.body.record("sale"));
  VERBIX_TRY(json items, sale.required<json>("items"));
  if (!items.is_array()) return std::unexpected(sale.invalid("items", "списком"));
  return queue(call, {.kind = "precheck",
                      .sale = sale.value(),
                      .target_device_id = target,
                      .source_device_id = till.device_id,
                      .fallback_cashier_id = till.user_id});
}

// Takes only the sale's id from the caller and prints what the lookup returns, so the request
// cannot alter the receipt's contents.
Outcome queue_reprint(Call& call, const FindSale& find_sale) {
  const Session& till = call.till();
  VERBIX_TRY(auto sale_id, call.body.id("saleId"));
  VERBIX_TRY(auto target, call.body.id("targetDeviceId"));
  // The lookup may be an empty function; testing it first turns that case into "not found", where
  // calling it would throw.
  auto sale = find_sale ? find_sale(call.db(), till.organisation_id, sale_id) : std::nullopt;
  if (!sale) return std::unexpected(ApiError::not_found("Продажа не найдена", "SALE_NOT_FOUND"));
  return queue(call, {.kind = "reprint",
                      .sale = std::move(*sale),
                      .sale_id = sale_id,
                      .target_device_id = target,
                      .source_device_id = till.device_id,
                      .fallback_cashier_id = till.user_id,
                      .reprint_of_job_id =
                          store::last_job_of_sale(call.db(), till.organisation_id, sale_id)});
}

}  // namespace

// Both queueing routes name a client-made key, while retry has none and addresses an existing job
// by its id.
void add_print_job_routes(Router& router, FindSale find_sale) {
  router.get("/api/pos/print-jobs", list_jobs, {.rights = any_employee()});
  router.get("/api/pos/print-jobs/{id}", get_job, {.rights = any_employee()});
  router.post("/api/pos/print-jobs/{id}/retry", retry_job, {.rights = any_employee()});
  // A pre-check carries the whole open receipt, photos of bouquet lines included.
  router.post("/api/pos/print-jobs/precheck", queue_precheck,
              {.rights = needs({"canPrintPrecheck"}),
               .key = "clientRequestId",
               .body_limit = kPhotoBodyLimit});
  // The lambda owns the lookup by move, because it is called long after this function's parameter
  // is gone.
  router.post(
      "/api/pos/print-jobs/reprint",
      [find_sale = std::move(find_sale)](Call& call) { return queue_reprint(call, find_sale); },
      {.rights = needs({"canReprintReceipt"}), .key = "clientReprintId"});
}

}  // namespace verbix::backend
