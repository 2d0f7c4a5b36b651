// A stored receipt line written back as the sale item record the till reads.
#pragma once

#include "common/json.h"
#include "store/receipt_lines.h"

namespace verbix::backend {

json receipt_line_json(const store::ReceiptLine& line);

}  // namespace verbix::backend
