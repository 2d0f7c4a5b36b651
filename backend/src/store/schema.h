// The schema steps of each endpoint family, one file each (schema_*.cpp).
#pragma once

#include <span>

#include "store/migrations.h"

namespace verbix::backend::store::schema {

// Version ranges: 1-99 the platform, 100-199 organisation, staff, devices and
// sessions, 200-299 sync and realtime, 300-399 catalog, pricing, shifts and
// sales, 400-499 printing. Within a family, append; never edit a released step.
std::span<const Migration> platform();      // idempotency, event log
std::span<const Migration> organisation();  // organisation, branches, registers, staff
std::span<const Migration> sync();          // branch sequences, sync cursors, remote commands
std::span<const Migration> printing();      // receipt settings, print agents, print jobs

}  // namespace verbix::backend::store::schema
