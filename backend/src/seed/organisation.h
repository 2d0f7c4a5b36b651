// The demo organisation: two branches with three registers, and four staff
// members with different rights, branches and PINs. Passwords and PINs are
// made up now, from the system's secure random source; only their hashes are stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/db.h"

namespace verbix::backend::seed {

struct StaffSignIn {
  std::string role;  // role key
  std::string login;
  std::string password;
  std::string pin;
  std::vector<std::int64_t> branch_ids;
};

struct DemoOrganisation {
  std::int64_t id = 0;
  std::string code;  // the "ID организации" typed at sign-in
  std::vector<StaffSignIn> staff;
};

// Inserts the organisation and everything in it; the caller owns the transaction.
DemoOrganisation seed_organisation(store::Db& db);

}  // namespace verbix::backend::seed
