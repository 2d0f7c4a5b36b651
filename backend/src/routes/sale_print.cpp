/*
 * Queues a sale's receipt for the chosen till and returns a JSON fragment that the caller merges
 * into its answer. A refused job comes back as data, not as an error, so a print problem does not
 * by itself fail the sale.
 */
#include "routes/sale_print.h"

#include "rules/print_queue.h"
#include "wire/printing_json.h"

namespace verbix::backend {

json queue_sale_print(Call& call, const SalePrint& print) {
  const Session& till = call.till();
  auto job = queue_print_job(call.db(), till.organisation_id,
                             {.kind = "sale",
                              .sale = print.sale,
                              .sale_id = print.sale_id,
                              .target_device_id = print.target_device_id,
                              .source_device_id = till.device_id,
                              .fallback_cashier_id = till.user_id},
                             call.now);
  if (!job) return json{{"printJobError", job.error().to_json()}};
  call.emit(job_available(*job));
  return json{{"printJob", print_job_json(*job)}};
}

}  // namespace verbix::backend
