// A product's stock status as the tills show it: "critical" when nothing is
// left to sell, "low" at or below its minimum, else "active". Services, and
// every product of a branch that sells below zero, are always "active".
#pragma once

#include <cstdint>
#include <string>

namespace verbix::backend {

// Quantities in thousandths.
std::string stock_status(bool service, bool allow_negative, std::int64_t available,
                         std::int64_t min_stock);

}  // namespace verbix::backend
