// The demo shop: enough data to sign in and look around on a fresh database.
#pragma once

#include <iostream>
#include <optional>
#include <string>

#include "seed/organisation.h"
#include "store/db.h"

namespace verbix::backend::seed {

// The owner's sign-in, for the caller's own summary line.
struct DemoSignIn {
  std::string organisation_code;
  std::string login;
  std::string password;  // generated now; only its hash is stored
};

// Creates the demo shop when the database has no organisation yet and writes
// its sign-in data to `out`, once, after the commit:
//   demo organisation: id=100001
//   demo staff: role=cashier login=kassir password=... pin=1234 branches=1
// (one staff line each; values never contain blanks). Returns the owner's
// sign-in when it seeded, nothing when the shop already existed. Store failures throw.
std::optional<DemoSignIn> seed_demo(store::Db& db, std::ostream& out = std::cout);

}  // namespace verbix::backend::seed
