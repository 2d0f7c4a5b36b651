// Registers: the free ones of a branch, all of them, and binding one to the
// device (the claim). A register is held exactly while a live session of a
// device points at it; the claim moves the asking session onto it.
#include "common/try.h"
#include "platform/path_id.h"
#include "platform/permissions.h"
#include "routes/routes.h"
#include "store/device_repository.h"
#include "store/organisation_repository.h"
#include "store/sessions.h"
#include "wire/records.h"

namespace verbix::backend {
namespace {

ApiError no_branch_access() {
  return ApiError::forbidden("BRANCH_ACCESS_DENIED", "Нет доступа к этому филиалу");
}

// Registers held by this device count as occupied too: the till restores its
// own register by claiming it again, not from this list.
Outcome free_registers(Call& call) {
  const Session& till = call.till();
  VERBIX_TRY(std::int64_t branch_id, path_id(call, "branchId", "Филиал не найден"));
  auto branch = store::find_branch(call.db(), till.organisation_id, branch_id);
  if (!branch) return std::unexpected(ApiError::not_found("Филиал не найден"));
  if (!has_branch_access(person_at_till(call.db(), till), branch_id)) {
    return std::unexpected(no_branch_access());
  }
  auto occupied = store::occupied_registers(call.db(), till.organisation_id, call.now);
  json registers = json::array();
  int total_active = 0;
  int occupied_count = 0;
  int disabled = 0;
  for (const store::RegisterRow& r :
       store::list_registers(call.db(), till.organisation_id, branch_id)) {
    if (!r.active || !branch->active) {
      ++disabled;
      continue;
    }
    ++total_active;
    if (occupied.contains(r.id)) {
      ++occupied_count;
    } else {
      registers.push_back(register_record(r, true));
    }
  }
  return Reply(json{
      {"registers", std::move(registers)},
      {"meta",
       {{"totalActive", total_active}, {"occupied", occupied_count}, {"disabled", disabled}}}});
}

// Active registers of active branches, of one branch when `branchId` is given.
Outcome list_registers(Call& call) {
  const Session& till = call.till();
  VERBIX_TRY(auto branch_id, call.query.optional_id("branchId"));
  auto occupied = store::occupied_registers(call.db(), till.organisation_id, call.now);
  json registers = json::array();
  for (const store::BranchRow& branch : store::list_branches(call.db(), till.organisation_id)) {
    if (!branch.active || (branch_id && branch.id != *branch_id)) continue;
    for (const store::RegisterRow& r :
         store::list_registers(call.db(), till.organisation_id, branch.id)) {
      if (r.active) registers.push_back(register_record(r, !occupied.contains(r.id)));
    }
  }
  return Reply(json{{"registers", std::move(registers)}});
}

// Claiming the register this device already holds succeeds again (restore).
// Two devices racing for one register are ordered by the single writer: the
// second finds it held.
Outcome claim_register(Call& call) {
  store::Db& db = call.db();
  const Session& till = call.till();
  VERBIX_TRY(std::int64_t register_id, path_id(call, "registerId", "Касса не найдена"));
  auto register_row = store::find_register(db, till.organisation_id, register_id);
  if (!register_row) return std::unexpected(ApiError::not_found("Касса не найдена"));
  auto branch = store::find_branch(db, till.organisation_id, register_row->branch_id).value();
  if (!register_row->active || !branch.active) {
    return std::unexpected(
        ApiError::conflict("REGISTER_UNAVAILABLE", "Касса отключена. Выберите другую кассу."));
  }
  if (!has_branch_access(person_at_till(db, till), branch.id)) {
    return std::unexpected(no_branch_access());
  }
  if (auto holder = store::register_holder(db, register_id, call.now)) {
    if (holder->device_id != till.device_id) {
      return std::unexpected(ApiError::conflict(
          "REGISTER_OCCUPIED", "Касса занята другим устройством. Выберите другую кассу."));
    }
    // An older session of this same device: this one takes its place.
    if (holder->session_id != till.id) store::revoke_session(db, holder->session_id, call.now);
  }
  store::release_expired_holders(db, register_id, call.now);
  store::set_session_register(db, till.id, branch.id, register_id);
  // A till that has just been bound asks for a PIN next.
  store::set_session_user(db, till.id, std::nullopt);
  store::set_device_locked_at(db, till.device_id, call.now);
  return Reply(json{{"branch", branch_record(branch)},
                    {"register", register_record(*register_row, false)},
                    {"session", session_record(db, till.id)}});
}

}  // namespace

void add_register_routes(Router& router) {
  // The register step of sign-in, before any PIN; the handlers check the branch.
  router.get("/api/pos/branches/{branchId}/registers/free", free_registers,
             {.rights = lock_screen()});
  router.get("/api/pos/registers", list_registers, {.rights = lock_screen()});
  router.post("/api/pos/registers/{registerId}/claim", claim_register, {.rights = lock_screen()});
}

}  // namespace verbix::backend
