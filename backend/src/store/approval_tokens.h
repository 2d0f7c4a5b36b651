// Administrators' approvals of protected requests: single-use tokens, each
// bound to one session, a set of permission keys and one request's hash.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "store/db.h"

namespace verbix::backend::store {

struct ApprovalToken {
  std::int64_t id = 0;
  std::int64_t session_id = 0;
  std::vector<std::string> permissions;
  std::string request_hash;
  std::int64_t approved_by = 0;
  std::string expires_at;
  std::optional<std::string> used_at;
};

// Keeps a new token (by the hash of its text); tokens long past their end are dropped.
void insert_approval_token(Db& db, std::string_view token_hash, const ApprovalToken& token,
                           TimePoint now);
std::optional<ApprovalToken> find_approval_token(Db& db, std::string_view token_hash);
// Marks it used; false when it already was (so two uses can never both pass).
bool use_approval_token(Db& db, std::int64_t id, TimePoint now);

}  // namespace verbix::backend::store
