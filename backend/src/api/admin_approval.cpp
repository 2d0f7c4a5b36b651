// An administrator's password typed at the till: which actions need it for the
// employee signed in, and the check that issues a single-use approval token.
#include <algorithm>
#include <chrono>

#include "api/permissions.h"
#include "api/routes.h"
#include "common/try.h"
#include "store/approval_tokens.h"
#include "store/secrets.h"
#include "store/sessions.h"
#include "store/staff_repository.h"

namespace verbix::backend {
namespace {

constexpr std::chrono::minutes kApprovalLifetime{5};

Checked<std::vector<std::string>> permission_list(const Fields& body) {
  VERBIX_TRY(auto keys, body.required<std::vector<std::string>>("permissions"));
  std::vector<std::string> out;
  for (const std::string& key : keys) {
    if (!key.empty() && std::find(out.begin(), out.end(), key) == out.end()) out.push_back(key);
  }
  return out;
}

Outcome check(Call& call) {
  VERBIX_TRY(auto keys, permission_list(call.body));
  return Reply(
      json{{"permissions", needing_approval(person_at_till(call.db(), call.till()), keys)}});
}

// Any active owner or administrator of the organisation may approve.
std::optional<store::StaffRow> approver_with_password(store::Db& db, std::int64_t organisation_id,
                                                      std::string_view password) {
  for (store::StaffRow& staff : store::list_active_staff(db, organisation_id)) {
    if (is_approver(staff) && store::verify_secret(staff.password_hash, password)) {
      return std::move(staff);
    }
  }
  return std::nullopt;
}

Outcome verify(Call& call) {
  const Session& till = call.till();
  VERBIX_TRY(auto keys, permission_list(call.body));
  if (keys.empty()) return std::unexpected(call.body.invalid("permissions", "непустым списком"));
  VERBIX_TRY(bool local, call.body.value_or<bool>("local", false));
  VERBIX_TRY(std::string password, call.body.required<std::string>("password"));
  if (password.size() < 4 || password.size() > 128) {
    return std::unexpected(call.body.invalid("password", "строкой от 4 до 128 символов"));
  }
  // The token is tied to the refused request, so a request hash is needed for one.
  std::string request_hash;
  if (!local) {
    VERBIX_TRY(request_hash, call.body.text("requestHash"));
  }

  auto approver = approver_with_password(call.db(), till.organisation_id, password);
  if (!approver) {
    return std::unexpected(
        ApiError::unprocessable("ADMIN_PASSWORD_INVALID", "Неверный пароль администратора"));
  }
  // A local approval is the till asking before it acts: a yes is all it needs.
  if (local) return Reply(json{{"approved", true}});

  std::string token = store::random_token();
  std::string expires_at = iso8601(call.now + kApprovalLifetime);
  store::insert_approval_token(call.db(), store::token_hash(token),
                               {.session_id = till.id,
                                .permissions = keys,
                                .request_hash = request_hash,
                                .approved_by = approver->id,
                                .expires_at = expires_at},
                               call.now);
  return Reply(json{{"token", token}, {"expiresAt", expires_at}});
}

}  // namespace

void add_admin_approval_routes(Router& router) {
  router.post("/api/pos/admin-approval/check", check,
              {.rights = any_employee(), .work = Work::kRead});
  router.post("/api/pos/admin-approval/verify", verify, {.rights = any_employee()});
}

}  // namespace verbix::backend
