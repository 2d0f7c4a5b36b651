// Signing a device in to the organisation, the session it gets, PIN sign-in
// of the employee at the till, locking back to the PIN screen, and signing out.
#include "api/permissions.h"
#include "api/pin_check.h"
#include "api/records.h"
#include "api/routes.h"
#include "common/try.h"
#include "store/device_repository.h"
#include "store/organisation_repository.h"
#include "store/secrets.h"
#include "store/sessions.h"
#include "store/staff_repository.h"

namespace verbix::backend {
namespace {

// The till shows its own hint for a password refused with "invalid credentials".
ApiError invalid_credentials() {
  return {401, "INVALID_CREDENTIALS",
          "Неверный ID организации, логин или пароль (invalid credentials)"};
}

// The till goes back to choosing a register on "choose branch and register before pin login".
ApiError register_not_selected() {
  return ApiError::conflict(
      "REGISTER_NOT_SELECTED",
      "Сначала выберите филиал и кассу (choose branch and register before PIN login)");
}

ApiError no_pos_access() {
  return ApiError::forbidden("POS_ACCESS_DENIED", "У этого сотрудника нет права работать в кассе");
}

// A refusal whose writes must stay: a returned ApiError rolls the transaction
// back, which would forget the wrong PIN just counted.
Outcome refuse_keeping_writes(const ApiError& error) {
  Reply reply(error.body());
  reply.status = error.status;
  return reply;
}

// The organisation id as typed: digits, sent as text (or as a number by older tills).
Checked<std::string> organisation_code(const Fields& body) {
  if (body.has("orgCode") && body.value()["orgCode"].is_number_unsigned()) {
    return std::to_string(body.value()["orgCode"].get<std::uint64_t>());
  }
  return body.text("orgCode");
}

bool usable_register(store::Db& db, std::int64_t organisation_id, std::int64_t register_id) {
  auto register_row = store::find_register(db, organisation_id, register_id);
  if (!register_row || !register_row->active) return false;
  auto branch = store::find_branch(db, organisation_id, register_row->branch_id);
  return branch && branch->active;
}

Outcome login(Call& call) {
  store::Db& db = call.db();
  VERBIX_TRY(std::string code, organisation_code(call.body));
  VERBIX_TRY(std::string login_name, call.body.text("login"));
  VERBIX_TRY(std::string password, call.body.required<std::string>("password"));
  VERBIX_TRY(std::string device_key, call.body.text("deviceKey"));
  store::DeviceIdentity identity{.key = device_key};
  for (auto [field, target] :
       {std::pair{"deviceName", &identity.name}, std::pair{"platform", &identity.platform},
        std::pair{"deviceType", &identity.device_type}, std::pair{"osName", &identity.os_name},
        std::pair{"appVersion", &identity.app_version}}) {
    VERBIX_TRY(*target, call.body.value_or<std::string>(field, ""));
  }

  auto organisation = store::find_organisation_by_code(db, code);
  if (!organisation) return std::unexpected(invalid_credentials());
  auto staff = store::find_staff_by_login(db, organisation->id, login_name);
  // A disabled account reads like a wrong password: nothing tells which logins exist.
  if (!staff || !staff->active || !store::verify_secret(staff->password_hash, password)) {
    return std::unexpected(invalid_credentials());
  }
  if (organisation->status != "active") {
    return std::unexpected(ApiError::forbidden("ORGANIZATION_INACTIVE", "Организация отключена"));
  }
  if (!may_use_pos(*staff)) return std::unexpected(no_pos_access());

  std::int64_t device = store::upsert_device(db, organisation->id, identity, call.now);
  // A device signing in again keeps its register when this employee may work there.
  auto held = store::device_register(db, device);
  store::end_device_sessions(db, device, call.now);
  Session session{
      .organisation_id = organisation->id, .device_id = device, .account_id = staff->id};
  if (held && has_branch_access(*staff, held->branch_id) &&
      usable_register(db, organisation->id, held->register_id)) {
    session.branch_id = held->branch_id;
    session.register_id = held->register_id;
  }
  std::string token = store::random_token();
  std::int64_t id = store::create_session(db, session, store::token_hash(token), call.now);
  store::set_device_locked_at(db, device, call.now);
  json record = session_record(db, id);
  return Reply(json{{"token", token}, {"expiresAt", record["expiresAt"]}, {"session", record}});
}

Outcome current_session(Call& call) {
  return Reply(json{{"session", session_record(call.db(), call.till().id)}});
}

Outcome register_branding(Call& call) {
  const Session& till = call.till();
  if (!till.register_id) return std::unexpected(register_not_selected());
  auto register_row = store::find_register(call.db(), till.organisation_id, *till.register_id);
  if (!register_row) return std::unexpected(register_not_selected());
  return Reply(json{{"register", register_branding_record(*register_row)}});
}

Outcome pin_sign_in(Call& call) {
  store::Db& db = call.db();
  const Session& till = call.till();
  VERBIX_TRY(std::string pin, call.body.required<std::string>("pin"));
  if (pin.size() != 4 ||
      !std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::unexpected(call.body.invalid("pin", "PIN-кодом из 4 цифр"));
  }
  VERBIX_TRY(auto register_id, call.body.optional_id("registerId"));
  VERBIX_TRY(auto branch_id, call.body.optional_id("branchId"));
  if (!till.register_id || !till.branch_id || (register_id && *register_id != *till.register_id) ||
      (branch_id && *branch_id != *till.branch_id)) {
    return std::unexpected(register_not_selected());
  }
  // Only a hint: a stale or odd value must not keep a right PIN out.
  auto preferred = call.body.optional_id("preferredUserId");

  auto staff = check_pin(db, till.organisation_id, till.device_id, pin,
                         preferred ? *preferred : std::nullopt, call.now);
  if (!staff) return refuse_keeping_writes(staff.error());
  if (!may_use_pos(*staff)) return std::unexpected(no_pos_access());
  if (!has_branch_access(*staff, *till.branch_id)) {
    return std::unexpected(ApiError::forbidden(
        "PIN_BRANCH_ACCESS_DENIED", "PIN верный, но сотрудник не назначен на филиал этой кассы"));
  }
  store::set_session_user(db, till.id, staff->id);
  store::set_device_locked_at(db, till.device_id, std::nullopt);
  return Reply(json{{"session", session_record(db, till.id)}});
}

Outcome lock(Call& call) {
  const Session& till = call.till();
  store::set_session_user(call.db(), till.id, std::nullopt);
  store::set_device_locked_at(call.db(), till.device_id, call.now);
  return Reply(json{{"session", session_record(call.db(), till.id)}});
}

Outcome logout(Call& call) {
  store::end_device_sessions(call.db(), call.till().device_id, call.now);
  return Reply(json{{"ok", true}});
}

}  // namespace

void add_auth_routes(Router& router) {
  router.post("/api/pos/auth/login", login, {.auth = Auth::kNone});
  router.get("/api/pos/session", current_session, {.rights = lock_screen()});
  router.get("/api/pos/session/register-branding", register_branding, {.rights = lock_screen()});
  router.post("/api/pos/auth/pin", pin_sign_in, {.rights = lock_screen()});
  router.post("/api/pos/auth/lock", lock, {.rights = lock_screen()});
  router.post("/api/pos/auth/logout", logout, {.rights = lock_screen()});
}

}  // namespace verbix::backend
