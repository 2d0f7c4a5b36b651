// A receipt queued for printing with the sale that asked for it.
#pragma once

#include "platform/call.h"

namespace verbix::backend {

// For a sale or an order check-out carrying `printRequest`: queues the receipt
// in the sale's own transaction and announces it. Returns what the answer
// carries beside the sale: {"printJob": job} or {"printJobError": {code, message}}.
struct SalePrint {
  json sale;
  std::int64_t sale_id = 0;
  std::int64_t target_device_id = 0;
};
json queue_sale_print(Call& call, const SalePrint& print);

}  // namespace verbix::backend
