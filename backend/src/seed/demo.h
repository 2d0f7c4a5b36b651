// The demo shop: enough data to sign in and look around on a fresh database.
#pragma once

#include <optional>
#include <string>

#include "store/db.h"

namespace verbix::backend::seed {

struct DemoSignIn {
  std::string organisation_code;
  std::string login;
  std::string password;  // generated now; only its hash is stored
};

// Creates the demo organisation, branch, register and manager when the
// database has no organisation yet. Returns the sign-in data when it seeded,
// nothing when the shop already existed. Store failures throw.
std::optional<DemoSignIn> seed_demo(store::Db& db);

}  // namespace verbix::backend::seed
