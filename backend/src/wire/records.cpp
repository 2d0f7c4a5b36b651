/*
 * Turns store rows into the JSON objects sent to clients. The row functions are plain mappings
 * that read nothing but their argument, and session_record combines most of them after loading the
 * session and the rows it points to. Absent and empty picture links both go out as null, through
 * one shared helper. The behaviour switches are the exception to plain mapping: stored values are
 * laid over a full set of defaults.
 */
#include "wire/records.h"

#include "platform/permissions.h"
#include "store/device_repository.h"
#include "store/sessions.h"

namespace verbix::backend {
namespace {

// Folds an empty string into null, so a reader has one "no value" case to handle instead of two.
json optional_text(const std::optional<std::string>& text) {
  return text && !text->empty() ? json(*text) : json(nullptr);
}

// Channels used until the organisation stores its own list; each one starts enabled.
json default_sales_channels() {
  json channels = json::array();
  for (auto [id, name] : {std::pair{"store", "Магазин"}, std::pair{"phone", "Телефон"},
                          std::pair{"instagram", "Instagram"}, std::pair{"telegram", "Telegram"},
                          std::pair{"website", "Сайт"}}) {
    channels.push_back({{"id", id}, {"name", name}, {"enabled", true}});
  }
  return channels;
}

}  // namespace

// An organisation without a brand name shows its ordinary name as brandName, so that field is
// blank only if both are.
json organisation_record(const store::OrganisationRow& o) {
  return {
      {"id", o.id},
      {"orgCode", o.code},
      {"brandName", o.brand_name.empty() ? o.name : o.brand_name},
      {"legalName", o.legal_name},
      {"organizationName", o.name},
      {"status", o.status},
      {"subscriptionStatus", o.subscription_status},
      {"timezone", o.timezone},
      {"currency", o.currency},
      {"screenBranding",
       {{"logoUrl", optional_text(o.logo_url)},
        {"backgroundUrl", optional_text(o.background_url)}}},
  };
}

json system_behavior_record(const store::OrganisationRow& o) {
  // Defaults come first so that a switch added here later also reaches organisations whose stored
  // settings lack it.
  json settings = {
      {"pwaOfflineModeEnabled", false},
      {"trustedDeviceAllowed", true},
      {"autoSyncCashier", true},
      {"printReceiptAfterSale", true},
      {"lowStockAlerts", true},
      {"requireSalesChannelForSale", false},
      {"requireSellerForSale", false},
      {"showResponsibleForOrder", true},
      {"requireResponsibleForOrder", false},
      {"requireFloristForAssembly", false},
      {"requirePackerForAssembly", false},
      {"salesChannels", default_sales_channels()},
      {"mobileCheckoutGeoZones", json::object()},
  };
  // The overlay works on top-level keys: a stored salesChannels replaces the whole default list,
  // and a stored key without a default is passed on too. Anything but an object is ignored, since
  // walking an array would add keys such as "0".
  if (o.system_behavior.is_object()) {
    for (const auto& [key, value] : o.system_behavior.items()) settings[key] = value;
  }
  return settings;
}

json branch_record(const store::BranchRow& b) {
  return {
      {"id", b.id},
      {"name", b.name},
      {"city", b.city},
      {"address", b.address},
      {"allowNegativeStock", b.allow_negative_stock},
      {"active", b.active},
      {"status", b.active ? "active" : "inactive"},
  };
}

// hasPhoto and hasLogo use the same test as optional_text, so each is true exactly when its link
// is not null. Keep the two in step.
json register_record(const store::RegisterRow& r, std::optional<bool> available) {
  json record = {
      {"id", r.id},
      {"name", r.name},
      {"code", r.code},
      {"branchId", r.branch_id},
      {"photoUrl", optional_text(r.photo_url)},
      {"logoUrl", optional_text(r.logo_url)},
      {"hasPhoto", r.photo_url && !r.photo_url->empty()},
      {"hasLogo", r.logo_url && !r.logo_url->empty()},
      {"active", r.active},
      {"status", r.active ? "active" : "inactive"},
  };
  // Left out entirely, rather than sent as null, when the caller did not ask about availability.
  if (available) record["available"] = *available;
  return record;
}

json register_branding_record(const store::RegisterRow& r) {
  return {
      {"id", r.id},
      {"photoUrl", optional_text(r.photo_url)},
      {"logoUrl", optional_text(r.logo_url)},
      {"hasPhoto", r.photo_url && !r.photo_url->empty()},
      {"hasLogo", r.logo_url && !r.logo_url->empty()},
  };
}

// The role key goes out under both `role` and `roleKey`. `branchId` is the first entry of the
// staff member's branches, or null for an empty list, so the order of that list matters.
// `registerId` is null here whatever the row holds.
json account_record(const store::StaffRow& s) {
  json branch_ids = s.branch_ids;
  return {
      {"id", s.id},
      {"name", s.full_name},
      {"role", s.role},
      {"roleKey", s.role},
      {"roleName", role_name(s.role)},
      {"avatarUrl", optional_text(s.avatar_url)},
      {"login", s.login},
      {"branchId", s.branch_ids.empty() ? json(nullptr) : json(s.branch_ids.front())},
      {"branchIds", branch_ids},
      {"registerId", nullptr},
      {"permissions", wire_permissions(s)},
      // The backend answers the approval check for everyone but an owner, who needs none.
      {"adminApprovalSupported", !is_owner(s)},
      {"adminApprovalPermissions", approval_permissions(s)},
      {"active", s.active},
  };
}

json session_record(store::Db& db, std::int64_t session_id) {
  store::SessionState state = store::load_session(db, session_id);
  const Session& session = state.session;
  // value() throws when the organisation is not found, so no record without one is sent; the same
  // holds for the user below. Branch and register may be missing and become null.
  auto organisation = store::find_organisation(db, session.organisation_id).value();
  std::optional<store::BranchRow> branch;
  if (session.branch_id)
    branch = store::find_branch(db, session.organisation_id, *session.branch_id);
  std::optional<store::RegisterRow> register_row;
  if (session.register_id) {
    register_row = store::find_register(db, session.organisation_id, *session.register_id);
  }
  // With nobody signed in by PIN, the account that signed the device in stands in, so `user` is
  // filled even on a locked till.
  auto user =
      store::find_staff(db, session.organisation_id, session.user_id.value_or(session.account_id))
          .value();
  // Stays empty, and so goes out as null, while the session has a user. Without one it takes the
  // device's lock time, or failing that the moment the session was created, so a locked till has a
  // time to show.
  std::optional<std::string> locked_at;
  if (!session.user_id) {
    locked_at = store::device_locked_at(db, session.device_id);
    // Nobody on the session (an employee disabled since the PIN, say) is a
    // locked till even when the device was never locked explicitly.
    if (!locked_at) locked_at = state.created_at;
  }
  return {
      {"posSessionId", std::to_string(session.id)},
      {"expiresAt", state.expires_at},
      {"user", account_record(user)},
      {"organization", organisation_record(organisation)},
      {"branch", branch ? branch_record(*branch) : json(nullptr)},
      {"register", register_row ? register_record(*register_row) : json(nullptr)},
      {"systemBehavior", system_behavior_record(organisation)},
      {"device", {{"id", session.device_id}, {"lockedAt", optional_text(locked_at)}}},
  };
}

}  // namespace verbix::backend
