/*
 * Decides whether a request may go on, from the cheapest test to the dearest: session, lock state,
 * capability, the till's branch, then each place the request names. The first refusal ends the
 * check and becomes the answer. The employee is read from the store once, and after the lock
 * tests, so a locked till never gets that far.
 */
#include "platform/rights_rule.h"

#include "platform/permissions.h"
#include "store/finance_repository.h"
#include "store/organisation_scope.h"
#include "store/shift_repository.h"

namespace verbix::backend {
namespace {

ApiError locked() {
  return ApiError::forbidden("POS_LOCKED",
                             "Сессия кассы заблокирована: введите PIN-код сотрудника.");
}

ApiError denied(const std::string& capability) {
  ApiError error = ApiError::forbidden("POS_PERMISSION_DENIED",
                                       "У сотрудника нет права на это действие. Проверьте роль "
                                       "сотрудника в админке.");
  const CapabilityRule* rule = find_capability(capability);
  // The error names a permission when the capability is known and has keys; otherwise the field is
  // left out.
  if (rule != nullptr && !rule->keys.empty()) error.extra["permission"] = rule->keys.front();
  return error;
}

ApiError branch_denied() {
  return ApiError::forbidden("POS_BRANCH_DENIED", "Сотрудник не назначен на этот филиал.");
}

// The id a place holds, when the request carries a usable one.
std::optional<std::int64_t> place_id(const Call& call, const Place& place) {
  // Each source is wrapped as {"id": value}, so one parser reads path, query and body ids alike.
  json holder;
  switch (place.in) {
    case Place::In::kPath: holder = {{"id", call.param(place.name)}}; break;
    case Place::In::kQuery:
      if (!call.query.has(place.name)) return std::nullopt;
      holder = {{"id", call.query.value().at(place.name)}};
      break;
    case Place::In::kBody:
      if (!call.body.has(place.name)) return std::nullopt;
      holder = {{"id", call.body.value().at(place.name)}};
      break;
  }
  // Two layers: whether the value parsed, then whether there was one. Either failure gives
  // nullopt, and check_rights passes over the place.
  auto id = Fields::body(holder).optional_id("id");
  return id ? *id : std::nullopt;
}

// The branch of a named place of the till's organisation, else nullopt.
std::optional<std::int64_t> place_branch(const Call& call, const Place& place) {
  auto id = place_id(call, place);
  if (!id) return std::nullopt;
  const std::int64_t organisation = call.till().organisation_id;
  switch (place.kind) {
    case Place::Kind::kBranch:
      if (!store::branch_in_organisation(call.db(), *id, organisation)) return std::nullopt;
      return id;
    case Place::Kind::kRegister: return store::register_branch(call.db(), *id, organisation);
    case Place::Kind::kShift: {
      auto shift = store::find_shift(call.db(), organisation, *id);
      if (!shift) return std::nullopt;
      return shift->branch_id;
    }
    case Place::Kind::kBalance: {
      auto balance = store::find_finance_balance(call.db(), organisation, *id);
      if (!balance) return std::nullopt;
      // Empty for a balance of the whole organisation, which then needs no branch.
      return balance->branch_id;
    }
  }
  return std::nullopt;
}

}  // namespace

Checked<> check_rights(const Call& call, const Rules& rules) {
  // Without a session there is no employee to check.
  if (!call.session) return {};
  const Session& till = call.till();
  const bool is_locked = !till.user_id.has_value();
  if (!rules.rights && is_locked) return std::unexpected(locked());
  if (!rules.rights) return {};
  const Rights& rights = *rules.rights;
  if (is_locked && !rights.locked) return std::unexpected(locked());
  // Must return before person_at_till, which falls back to the account that signed the device in;
  // going on would lend that account's rights to a locked till.
  if (is_locked) return {};
  if (rights.any_of.empty() && rights.places.empty()) return {};

  const store::StaffRow person = person_at_till(call.db(), till);
  // Asking for no capability counts as allowed, which also means any_of has a first element
  // whenever denied is reached.
  bool allowed = rights.any_of.empty();
  for (const std::string& capability : rights.any_of) {
    if (has_capability(person, capability)) {
      allowed = true;
      break;
    }
  }
  if (!allowed) return std::unexpected(denied(rights.any_of.front()));
  // A till without a branch skips this test, but the named places below are still checked.
  if (till.branch_id && !has_branch_access(person, *till.branch_id))
    return std::unexpected(branch_denied());
  for (const Place& place : rights.places) {
    auto branch = place_branch(call, place);
    if (branch && !has_branch_access(person, *branch)) return std::unexpected(branch_denied());
  }
  return {};
}

}  // namespace verbix::backend
