// Receipt settings per branch: the layout every till of the branch prints with.
#include "common/try.h"
#include "routes/routes.h"
#include "store/receipt_settings_repository.h"
#include "wire/receipt_settings_record.h"

namespace verbix::backend {
namespace {

ApiError branch_not_found() {
  return ApiError::not_found("Филиал не найден", "BRANCH_NOT_FOUND");
}

// The record as tills read it: the stored one over the branch's defaults, so
// fields added later still arrive.
json settings_answer(const store::BranchFacts& branch,
                     const std::optional<store::StoredReceiptSettings>& stored) {
  json record = default_receipt_settings(branch.organisation_name, branch.address);
  if (stored) record.update(stored->record);
  record["id"] = stored ? json(std::to_string(stored->id)) : json(nullptr);
  record["branchId"] = std::to_string(branch.id);
  record["updatedAt"] = stored ? json(stored->updated_at) : json(nullptr);
  return record;
}

Outcome get_settings(Call& call) {
  const Session& till = call.till();
  VERBIX_TRY(auto asked, call.query.optional_id("branchId"));
  auto branch_id = asked ? asked : till.branch_id;
  if (!branch_id) {
    // A till signed in without a branch still gets a printable record.
    json record =
        default_receipt_settings(store::organisation_name(call.db(), till.organisation_id), "");
    record["id"] = nullptr;
    record["branchId"] = "";
    record["updatedAt"] = nullptr;
    return Reply(json{{"settings", std::move(record)}});
  }
  auto branch = store::find_branch_facts(call.db(), till.organisation_id, *branch_id);
  if (!branch) return std::unexpected(branch_not_found());
  auto stored = store::find_receipt_settings(call.db(), till.organisation_id, *branch_id);
  return Reply(json{{"settings", settings_answer(*branch, stored)}});
}

Outcome put_settings(Call& call) {
  const Session& till = call.till();
  VERBIX_TRY(auto sent_branch, call.body.optional_id("branchId"));
  auto branch_id = sent_branch ? sent_branch : till.branch_id;
  if (!branch_id) {
    return std::unexpected(call.body.id("branchId").error());
  }
  auto branch = store::find_branch_facts(call.db(), till.organisation_id, *branch_id);
  if (!branch) return std::unexpected(branch_not_found());

  auto stored = store::find_receipt_settings(call.db(), till.organisation_id, *branch_id);
  // Fields the till leaves out keep what the branch had.
  json base = default_receipt_settings(branch->organisation_name, branch->address);
  if (stored) base.update(stored->record);
  VERBIX_TRY(json record, merge_receipt_settings(std::move(base), call.body));
  auto saved =
      store::save_receipt_settings(call.db(), till.organisation_id, *branch_id, record, call.now);
  call.emit({.name = "settings:changed",
             .module = "settings",
             .branch_id = *branch_id,
             .entity_type = "receipt-settings",
             .entity_id = std::to_string(*branch_id),
             .payload = {{"scope", "receipt-settings"}, {"branchId", std::to_string(*branch_id)}}});
  return Reply(json{{"settings", settings_answer(*branch, saved)}});
}

}  // namespace

void add_receipt_settings_routes(Router& router) {
  // Every till prints receipts; only the printer's settings keeper changes them.
  router.get("/api/receipt-settings", get_settings, {.rights = any_employee()});
  router.put("/api/receipt-settings", put_settings,
             {.rights = needs({"canConfigurePrinter"}, {body_branch("branchId")}),
              .approval = {"pos.settings.printer"}});
}

}  // namespace verbix::backend
