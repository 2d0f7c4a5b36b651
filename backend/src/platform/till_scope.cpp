/*
 * Picks the branch or register a request works on. An id named in the fields wins, but only once
 * the store confirms it belongs to the till's organisation; without one the choice falls back to
 * the session's own, which is returned with no store lookup. A till with neither is refused.
 */
#include "platform/till_scope.h"

#include "common/try.h"
#include "store/organisation_scope.h"

namespace verbix::backend {
namespace {

ApiError register_required() {
  return ApiError::conflict("POS_REGISTER_REQUIRED",
                            "Выберите филиал и кассу на этом устройстве и повторите.");
}

}  // namespace

Checked<std::int64_t> session_branch(const Call& call) {
  if (!call.till().branch_id) return std::unexpected(register_required());
  return *call.till().branch_id;
}

Checked<std::int64_t> session_register(const Call& call) {
  if (!call.till().register_id) return std::unexpected(register_required());
  return *call.till().register_id;
}

Checked<std::int64_t> requested_branch(const Call& call, const Fields& fields,
                                       std::string_view key) {
  VERBIX_TRY(auto named, fields.optional_id(key));
  if (!named) return session_branch(call);
  if (!store::branch_in_organisation(call.db(), *named, call.till().organisation_id)) {
    return std::unexpected(ApiError::not_found("Филиал не найден", "BRANCH_NOT_FOUND"));
  }
  return *named;
}

Checked<std::int64_t> requested_register(const Call& call, const Fields& fields,
                                         std::string_view key) {
  VERBIX_TRY(auto named, fields.optional_id(key));
  if (!named) return session_register(call);
  // Only whether a branch is found matters, so a register of another branch passes as long as the
  // organisation matches.
  if (!store::register_branch(call.db(), *named, call.till().organisation_id)) {
    return std::unexpected(ApiError::not_found("Касса не найдена", "REGISTER_NOT_FOUND"));
  }
  return *named;
}

}  // namespace verbix::backend
