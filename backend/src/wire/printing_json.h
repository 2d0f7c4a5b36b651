// Print jobs and print targets as tills read them. Ids the tills hold as
// texts go out as texts; `saleId` is a number.
#pragma once

#include "common/json.h"
#include "core/clock.h"
#include "store/print_agent_repository.h"
#include "store/print_job_repository.h"

namespace verbix::backend {

json print_job_json(const store::PrintJob& job);
json print_target_json(const store::PrintAgent& agent, TimePoint now);

}  // namespace verbix::backend
