// The receipt settings record of a branch: what a branch starts with, and how
// a record sent by a till is read into it (known fields only, each checked).
#pragma once

#include <optional>
#include <string>

#include "common/json.h"
#include "platform/fields.h"

namespace verbix::backend {

// A branch without saved settings prints with these: the organisation's name
// and the branch's address on an otherwise plain 58 mm receipt.
json default_receipt_settings(const std::string& organisation_name, const std::string& address);

// `base` with every known field the till sent replaced; fields it left out keep
// their value, unknown fields are dropped. A field of the wrong kind is a 400
// naming it.
Checked<json> merge_receipt_settings(json base, const Fields& sent);

}  // namespace verbix::backend
