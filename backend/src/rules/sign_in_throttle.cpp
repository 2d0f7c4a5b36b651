/*
 * Names the budgets an attempt is charged to, charges them in memory, and carries the result of a
 * secret's check to the write as JSON. The check's side fills a CheckedSecret and calls to_json;
 * the write rebuilds it with of() and stores its levels with keep_budgets. Both conversions must
 * agree on the field names.
 */
#include "rules/sign_in_throttle.h"

#include <algorithm>
#include <stdexcept>

#include "common/text.h"
#include "store/failure_budgets.h"

namespace verbix::backend {

std::vector<BudgetKey> pin_keys(const Session& session, std::string_view address) {
  return {{"pin-account:" + std::to_string(session.account_id), kPinPerAccount},
          {"pin-address:" + std::string(address), kPinPerAddress}};
}

// The login is lowered, so typing it in another case draws on the same budget; the organisation
// code is used as given.
std::vector<BudgetKey> sign_in_keys(std::string_view organisation_code, std::string_view login,
                                    std::string_view address) {
  return {
      {"login:" + std::string(organisation_code) + ":" + ascii_lower(login), kPasswordPerAccount},
      {"login-address:" + std::string(address), kPasswordPerAddress}};
}

std::vector<BudgetKey> approval_keys(const Session& session, std::string_view address) {
  return {{"approval-account:" + std::to_string(session.account_id), kPasswordPerAccount},
          {"approval-address:" + std::string(address), kPasswordPerAddress}};
}

ApiError too_many_attempts(TimePoint until, TimePoint now) {
  // Rounds up and gives at least 1 second, even when the time has already passed. Minutes round up
  // too: 60 s reads as 1, 61 s as 2.
  auto seconds =
      std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(until - now).count());
  auto minutes = (seconds + 59) / 60;
  ApiError error{429, "TOO_MANY_ATTEMPTS",
                 "Слишком много неверных паролей. Повторите попытку через " +
                     std::to_string(minutes) + " мин."};
  error.extra["lockedUntil"] = iso8601(until);
  error.extra["retryAfterSeconds"] = seconds;
  return error;
}

std::optional<TimePoint> SignInThrottle::take(store::Db& db, std::span<const BudgetKey> keys,
                                              TimePoint now) {
  // Stored levels must be loaded before the first charge, or failures from before a restart would
  // not count.
  if (!budgets_.restored()) budgets_.restore(store::load_failure_budgets(db, now));
  return budgets_.take(keys, now);
}

json CheckedSecret::to_json() const {
  json budget_list = json::array();
  for (const BudgetLevel& level : budgets) {
    budget_list.push_back({{"key", level.key}, {"forgivenAt", iso8601(level.forgiven_at)}});
  }
  return {{"staffId", or_null(staff_id)}, {"hash", hash}, {"budgets", std::move(budget_list)}};
}

CheckedSecret CheckedSecret::of(const Request& request) {
  const json& found = request.prechecked;
  if (!found.is_object() || !found.contains("budgets")) {
    throw std::logic_error(request.path + " ran without checking its secret first");
  }
  CheckedSecret checked;
  // A null staffId leaves staff_id empty.
  if (found["staffId"].is_number_integer()) checked.staff_id = found["staffId"].get<std::int64_t>();
  checked.hash = found["hash"].get<std::string>();
  for (const json& level : found["budgets"]) {
    auto at = parse_iso8601(level["forgivenAt"].get<std::string>());
    // An unreadable time becomes the clock's epoch instead of failing the request.
    checked.budgets.push_back({level["key"].get<std::string>(), at.value_or(TimePoint{})});
  }
  return checked;
}

// The refusal travels as an ordinary Reply, with only its status and body marking it as an error.
Outcome refuse_keeping_writes(const ApiError& error) {
  Reply reply(error.body());
  reply.status = error.status;
  return reply;
}

void keep_budgets(store::Db& db, const CheckedSecret& checked, TimePoint now) {
  store::save_failure_budgets(db, checked.budgets, now);
}

}  // namespace verbix::backend
