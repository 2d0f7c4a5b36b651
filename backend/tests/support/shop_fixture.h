// A small shop for the sign-in tests: two branches, three registers and staff
// whose passwords and PINs the test knows. Secrets are hashed at Argon2's
// lowest cost so that signing in many times stays fast; the production cost
// is covered by the demo seed's own test.
#pragma once

#include <cstdint>
#include <string>

#include "store/db.h"

namespace verbix::backend::test {

struct StaffLogin {
  std::int64_t id = 0;
  std::string login;
  std::string password;
  std::string pin;
};

struct Shop {
  std::int64_t organisation = 0;
  std::string code;  // "ID организации"
  std::int64_t centre = 0;
  std::int64_t south = 0;
  std::int64_t closed_branch = 0;  // inactive, one register
  std::int64_t centre_1 = 0;       // registers
  std::int64_t centre_2 = 0;
  std::int64_t centre_off = 0;  // inactive register of the centre
  std::int64_t south_1 = 0;
  // Owner: every branch. Admin: both open branches, approves. Cashier: the
  // centre; refunds need approval. Florist: the south. Stockman: no POS right.
  // Newcomer: POS right but no branch. Former: disabled.
  StaffLogin owner, admin, cashier, florist, stockman, newcomer, former;
};

Shop make_shop(store::Db& db);

}  // namespace verbix::backend::test
