// The schema steps of each endpoint family, one file each (schema_*.cpp).
#pragma once

#include <span>
#include <string_view>

#include "store/migrations.h"

namespace verbix::backend::store::schema {

// Within a family, append; never edit or renumber a released step.
std::span<const Migration> platform();      // idempotency, event log
std::span<const Migration> organisation();  // organisation, branches, registers, staff
std::span<const Migration> sync();          // branch sequences, sync cursors, remote commands
std::span<const Migration> selling();  // catalog, stock, pricing, customers, shifts, finance, sales
std::span<const Migration> printing();  // receipt settings, print agents, print jobs
std::span<const Migration> reports();   // control events for the owner

// A family and the versions it may use, so two families never collide.
struct Family {
  std::string_view name;
  int first_version;
  int last_version;
  std::span<const Migration> steps;
};
// 1-99 the platform, 100-199 organisation, staff, devices and sessions (and
// step 1, which predates the ranges), 200-299 sync and realtime, 300-399
// catalog, pricing, shifts and sales, 400-499 printing, 500-599 reports.
std::span<const Family> families();

}  // namespace verbix::backend::store::schema
