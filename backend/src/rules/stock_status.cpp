/*
 * Tests exemptions first, then empty stock, so 0 available with a minimum of 0 is "critical", not
 * "low".
 */
#include "rules/stock_status.h"

namespace verbix::backend {

std::string stock_status(bool service, bool allow_negative, std::int64_t available,
                         std::int64_t min_stock) {
  if (service || allow_negative) return "active";
  if (available <= 0) return "critical";
  return available <= min_stock ? "low" : "active";
}

}  // namespace verbix::backend
