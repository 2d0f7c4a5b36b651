// A signed-in till as the store keeps it: the device, the account that signed
// it in, the employee unlocked by PIN and the register it holds.
#pragma once

#include <cstdint>
#include <optional>

namespace verbix::backend {

struct Session {
  std::int64_t id = 0;  // the POS session
  std::int64_t organisation_id = 0;
  std::int64_t device_id = 0;
  std::int64_t account_id = 0;          // the staff account that signed the device in
  std::optional<std::int64_t> user_id;  // the employee unlocked by PIN; none while locked
  std::optional<std::int64_t> branch_id;
  std::optional<std::int64_t> register_id;
};

}  // namespace verbix::backend
