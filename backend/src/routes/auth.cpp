// Signing a device in to the organisation, the session it gets, PIN sign-in
// of the employee at the till, locking back to the PIN screen, and signing out.
// Passwords and PINs are checked before the write, off the writer
// (Rules::precheck); the write acts on what the check found.
#include "common/try.h"
#include "platform/permissions.h"
#include "routes/routes.h"
#include "rules/pin_check.h"
#include "rules/sign_in_throttle.h"
#include "store/device_repository.h"
#include "store/organisation_repository.h"
#include "store/secrets.h"
#include "store/sessions.h"
#include "store/staff_repository.h"
#include "wire/records.h"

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

struct Credentials {
  std::string code;
  std::string login;
  std::string password;
};

Checked<Credentials> credentials(const Fields& body) {
  VERBIX_TRY(std::string code, organisation_code(body));
  VERBIX_TRY(std::string login_name, body.text("login"));
  VERBIX_TRY(std::string password, body.required<std::string>("password"));
  return Credentials{std::move(code), std::move(login_name), std::move(password)};
}

// On the hashing threads, before the sign-in's write.
std::expected<json, ApiError> check_password(SignInThrottle& throttle, Call& call) {
  VERBIX_TRY(Credentials typed, credentials(call.body));
  store::Db& db = call.db();
  const auto keys = sign_in_keys(typed.code, typed.login, call.request.remote_address);
  if (auto until = throttle.take(db, keys, call.now)) {
    return std::unexpected(too_many_attempts(*until, call.now));
  }
  std::optional<store::StaffRow> staff;
  if (auto organisation = store::find_organisation_by_code(db, typed.code)) {
    staff = store::find_staff_by_login(db, organisation->id, typed.login);
  }
  CheckedSecret checked;
  // A disabled account reads like a wrong password, and a login nobody has
  // costs a check too: neither the answer nor its time tells which logins exist.
  if (!staff || !staff->active) {
    store::verify_against_nobody(typed.password);
  } else if (store::verify_secret(staff->password_hash, typed.password)) {
    throttle.give_back(keys);
    checked.staff_id = staff->id;
    checked.hash = staff->password_hash;
  }
  checked.budgets = throttle.levels(keys);
  return checked.to_json();
}

Outcome login(Call& call) {
  store::Db& db = call.db();
  VERBIX_TRY(Credentials typed, credentials(call.body));
  VERBIX_TRY(std::string device_key, call.body.text("deviceKey"));
  store::DeviceIdentity identity{.key = device_key};
  for (auto [field, target] :
       {std::pair{"deviceName", &identity.name}, std::pair{"platform", &identity.platform},
        std::pair{"deviceType", &identity.device_type}, std::pair{"osName", &identity.os_name},
        std::pair{"appVersion", &identity.app_version}}) {
    VERBIX_TRY(*target, call.body.value_or<std::string>(field, ""));
  }

  const CheckedSecret checked = CheckedSecret::of(call.request);
  keep_budgets(db, checked, call.now);
  auto organisation = store::find_organisation_by_code(db, typed.code);
  std::optional<store::StaffRow> staff;
  if (organisation && checked.staff_id)
    staff = store::find_staff(db, organisation->id, *checked.staff_id);
  // The account as checked: a password changed or an account disabled meanwhile does not pass.
  if (!staff || !staff->active || staff->password_hash != checked.hash) {
    return refuse_keeping_writes(invalid_credentials());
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

struct PinEntry {
  std::string pin;
  std::optional<std::int64_t> preferred;
};

// The PIN typed on a till bound to its register.
Checked<PinEntry> pin_entry(const Call& call) {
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
  return PinEntry{std::move(pin), preferred ? *preferred : std::nullopt};
}

// On the hashing threads, before the PIN sign-in's write.
std::expected<json, ApiError> check_pin(SignInThrottle& throttle, Call& call) {
  VERBIX_TRY(PinEntry entry, pin_entry(call));
  VERBIX_TRY(CheckedSecret checked,
             match_pin(call.db(), throttle, call.till(), call.request.remote_address, entry.pin,
                       entry.preferred, call.now));
  return checked.to_json();
}

Outcome pin_sign_in(Call& call) {
  store::Db& db = call.db();
  const Session& till = call.till();
  VERBIX_TRY_VOID(pin_entry(call));
  auto staff = settle_pin(db, till, CheckedSecret::of(call.request), call.now);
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
  auto throttle = std::make_shared<SignInThrottle>();
  router.post("/api/pos/auth/login", login,
              {.auth = Auth::kNone,
               .precheck = [throttle](Call& call) { return check_password(*throttle, call); }});
  router.get("/api/pos/session", current_session, {.rights = lock_screen()});
  router.get("/api/pos/session/register-branding", register_branding, {.rights = lock_screen()});
  router.post("/api/pos/auth/pin", pin_sign_in,
              {.rights = lock_screen(),
               .precheck = [throttle](Call& call) { return check_pin(*throttle, call); }});
  router.post("/api/pos/auth/lock", lock, {.rights = lock_screen()});
  router.post("/api/pos/auth/logout", logout, {.rights = lock_screen()});
}

}  // namespace verbix::backend
