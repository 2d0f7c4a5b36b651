// Remote commands the back office sends to registers, and the facts issuing
// one needs: the register's branch, the session holding it, the issuer's role.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "store/db.h"
#include "store/organisation_scope.h"
#include "store/sessions.h"

namespace verbix::backend::store {

// The role of an active user of the organisation; nullopt for anyone else.
std::optional<std::string> active_role(Db& db, std::int64_t organisation_id, std::int64_t user_id);

struct PosCommand {
  std::int64_t id = 0;
  std::int64_t register_id = 0;
  std::optional<std::int64_t> device_id;
  std::optional<std::int64_t> session_id;
  std::string command;
  std::string status;  // "pending", "done", "failed"
  std::optional<std::string> error;
  std::string created_at;
};

struct NewCommand {
  std::int64_t organisation_id = 0;
  std::int64_t register_id = 0;
  std::optional<RegisterHolder> holder;  // none: nobody to tell, stored as done
  std::string command;
  std::int64_t issued_by = 0;
};
PosCommand insert_command(Db& db, const NewCommand& command, TimePoint now);

// The commands a session has not completed, oldest first.
std::vector<PosCommand> pending_commands(Db& db, std::int64_t session_id);
std::optional<PosCommand> find_command(Db& db, std::int64_t id);
// Marks a pending command done (no error) or failed; a completed one stays as it is.
void complete_command(Db& db, std::int64_t id, const std::optional<std::string>& error,
                      TimePoint now);

// The session a till's command calls act for: a live one, or one ended by a
// remote "logout" until that logout is completed, so the till can still learn
// why it was signed out. Such a session reaches its own commands and nothing else.
std::expected<Session, SessionRefusal> resolve_command_session(Db& db, std::string_view token,
                                                               TimePoint now);

}  // namespace verbix::backend::store
