// Rows of a shop for tests that need more than one till: organisations,
// branches, registers, staff with roles, and devices signed in with a token.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "platform/session.h"
#include "store/db.h"

namespace verbix::backend::test {

class ShopRows {
 public:
  explicit ShopRows(store::Db& db) : db_(db) {}

  std::int64_t organisation();
  std::int64_t branch(std::int64_t organisation_id);
  std::int64_t cash_register(std::int64_t branch_id);
  std::int64_t user(std::int64_t organisation_id, const std::string& role,
                    const json& permissions = json::object());
  // A new device signed in by `user` with `token` (live for an hour), holding
  // the register when one is given; the user is assigned to the branch.
  Session sign_in(const std::string& token, std::int64_t organisation_id, std::int64_t user_id,
                  std::optional<std::int64_t> branch_id,
                  std::optional<std::int64_t> register_id = std::nullopt);

 private:
  store::Db& db_;
  int counter_ = 0;
};

}  // namespace verbix::backend::test
