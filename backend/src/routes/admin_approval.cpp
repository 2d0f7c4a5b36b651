// An administrator's password typed at the till: which actions need it for the
// employee signed in, and the check that issues a single-use approval token.
// The password is checked before the write, off the writer, within the
// failure budgets of rules/sign_in_throttle.h.
#include <algorithm>
#include <chrono>

#include "common/try.h"
#include "platform/permissions.h"
#include "routes/routes.h"
#include "rules/sign_in_throttle.h"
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

struct ApprovalAsked {
  std::vector<std::string> keys;
  bool local = false;
  std::string password;
  std::string request_hash;
};

Checked<ApprovalAsked> approval_asked(const Fields& body) {
  ApprovalAsked asked;
  VERBIX_TRY(asked.keys, permission_list(body));
  if (asked.keys.empty()) return std::unexpected(body.invalid("permissions", "непустым списком"));
  VERBIX_TRY(asked.local, body.value_or<bool>("local", false));
  VERBIX_TRY(asked.password, body.required<std::string>("password"));
  if (asked.password.size() < 4 || asked.password.size() > 128) {
    return std::unexpected(body.invalid("password", "строкой от 4 до 128 символов"));
  }
  // The token is tied to the refused request, so a request hash is needed for one.
  if (!asked.local) {
    VERBIX_TRY(asked.request_hash, body.text("requestHash"));
  }
  return asked;
}

// On the hashing threads, before the write: any active owner or administrator
// of the organisation may approve.
std::expected<json, ApiError> check_approver(SignInThrottle& throttle, Call& call) {
  VERBIX_TRY(ApprovalAsked asked, approval_asked(call.body));
  const Session& till = call.till();
  const auto keys = approval_keys(till, call.request.remote_address);
  if (auto until = throttle.take(call.db(), keys, call.now)) {
    return std::unexpected(too_many_attempts(*until, call.now));
  }
  CheckedSecret checked;
  for (const store::StaffRow& staff : store::list_active_staff(call.db(), till.organisation_id)) {
    if (is_approver(staff) && store::verify_secret(staff.password_hash, asked.password)) {
      throttle.give_back(keys);
      checked.staff_id = staff.id;
      checked.hash = staff.password_hash;
      break;
    }
  }
  checked.budgets = throttle.levels(keys);
  return checked.to_json();
}

Outcome verify(Call& call) {
  const Session& till = call.till();
  VERBIX_TRY(ApprovalAsked asked, approval_asked(call.body));
  const CheckedSecret checked = CheckedSecret::of(call.request);
  keep_budgets(call.db(), checked, call.now);
  std::optional<store::StaffRow> approver;
  if (checked.staff_id)
    approver = store::find_staff(call.db(), till.organisation_id, *checked.staff_id);
  // As checked: a password changed or a role taken away meanwhile does not pass.
  if (!approver || !approver->active || !is_approver(*approver) ||
      approver->password_hash != checked.hash) {
    return refuse_keeping_writes(
        ApiError::unprocessable("ADMIN_PASSWORD_INVALID", "Неверный пароль администратора"));
  }
  // A local approval is the till asking before it acts: a yes is all it needs.
  if (asked.local) return Reply(json{{"approved", true}});

  std::string token = store::random_token();
  std::string expires_at = iso8601(call.now + kApprovalLifetime);
  store::insert_approval_token(call.db(), store::token_hash(token),
                               {.session_id = till.id,
                                .permissions = asked.keys,
                                .request_hash = asked.request_hash,
                                .approved_by = approver->id,
                                .expires_at = expires_at},
                               call.now);
  return Reply(json{{"token", token}, {"expiresAt", expires_at}});
}

}  // namespace

void add_admin_approval_routes(Router& router) {
  router.post("/api/pos/admin-approval/check", check,
              {.rights = any_employee(), .work = Work::kRead});
  auto throttle = std::make_shared<SignInThrottle>();
  router.post("/api/pos/admin-approval/verify", verify,
              {.rights = any_employee(),
               .precheck = [throttle](Call& call) { return check_approver(*throttle, call); }});
}

}  // namespace verbix::backend
