// The organisation, its branches and its registers as the store holds them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "store/db.h"

namespace verbix::backend::store {

struct OrganisationRow {
  std::int64_t id = 0;
  std::string code;  // the numeric id typed at sign-in
  std::string name;
  std::string brand_name;
  std::string legal_name;
  std::string status;
  std::string subscription_status;
  std::string timezone;
  std::string currency;
  std::optional<std::string> logo_url;
  std::optional<std::string> background_url;
  json system_behavior = json::object();  // overrides of the defaults
};

struct BranchRow {
  std::int64_t id = 0;
  std::int64_t organisation_id = 0;
  std::string name;
  std::string city;
  std::string address;
  bool active = true;
  bool allow_negative_stock = false;
};

struct RegisterRow {
  std::int64_t id = 0;
  std::int64_t branch_id = 0;
  std::string name;
  std::string code;
  bool active = true;
  std::optional<std::string> photo_url;
  std::optional<std::string> logo_url;
};

std::optional<OrganisationRow> find_organisation(Db& db, std::int64_t id);
std::optional<OrganisationRow> find_organisation_by_code(Db& db, std::string_view code);

// A branch or register of this organisation only; nullopt for another's.
std::optional<BranchRow> find_branch(Db& db, std::int64_t organisation_id, std::int64_t id);
std::vector<BranchRow> list_branches(Db& db, std::int64_t organisation_id);
std::optional<RegisterRow> find_register(Db& db, std::int64_t organisation_id, std::int64_t id);
// Every register of the organisation, or of one of its branches, in id order.
std::vector<RegisterRow> list_registers(Db& db, std::int64_t organisation_id,
                                        std::optional<std::int64_t> branch_id);

// Creation, for the demo shop and for tests.
std::int64_t insert_organisation(Db& db, const OrganisationRow& organisation);
std::int64_t insert_branch(Db& db, const BranchRow& branch);
std::int64_t insert_register(Db& db, const RegisterRow& register_row);

}  // namespace verbix::backend::store
