/*
 * Keeps the commands sent to registers in pos_commands and resolves the tokens tills present when
 * they ask for them. A command with a holder starts as pending, is listed under that holder's
 * session and is closed once by complete_command; one without a holder is stored already closed.
 * The same rows feed back into sign-in: a pending logout is what lets a revoked session still
 * resolve here.
 */
#include "store/commands_repository.h"

#include "store/sessions.h"

namespace verbix::backend::store {
namespace {

PosCommand read_command(const Row& row) {
  return PosCommand{.id = row.get<std::int64_t>("id"),
                    .register_id = row.get<std::int64_t>("register_id"),
                    .device_id = row.get<std::optional<std::int64_t>>("device_id"),
                    .session_id = row.get<std::optional<std::int64_t>>("session_id"),
                    .command = row.get<std::string>("command"),
                    .status = row.get<std::string>("status"),
                    .error = row.get<std::optional<std::string>>("error"),
                    .created_at = row.get<std::string>("created_at")};
}

}  // namespace

std::optional<std::string> active_role(Db& db, std::int64_t organisation_id, std::int64_t user_id) {
  return db.query("SELECT role FROM users WHERE id = ?1 AND organisation_id = ?2 AND active = 1")
      .bind_all(user_id, organisation_id)
      .first([](Row row) { return row.get<std::string>("role"); });
}

PosCommand insert_command(Db& db, const NewCommand& command, TimePoint now) {
  const bool nobody = !command.holder.has_value();
  std::optional<std::int64_t> session_id, device_id;
  if (command.holder) {
    session_id = command.holder->session_id;
    device_id = command.holder->device_id;
  }
  // Stays null for a pending command. With no holder it gets the same instant as created_at, so a
  // row stored as done also has its completion time.
  std::optional<std::string> completed_at;
  if (nobody) completed_at = iso8601(now);
  db.query(
        "INSERT INTO pos_commands (organisation_id, register_id, device_id, session_id, command,"
        " issued_by, status, created_at, completed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
      .bind_all(command.organisation_id, command.register_id, device_id, session_id,
                command.command, command.issued_by, nobody ? "done" : "pending", iso8601(now),
                completed_at)
      .run();
  // Reads the row back so the caller sees it as stored. This has to follow the insert directly,
  // since another insert on this connection would change the id returned.
  return *find_command(db, db.last_insert_id());
}

std::vector<PosCommand> pending_commands(Db& db, std::int64_t session_id) {
  auto query = db.query(
      "SELECT * FROM pos_commands WHERE session_id = ?1 AND status = 'pending' ORDER BY id");
  query.bind_all(session_id);
  std::vector<PosCommand> out;
  while (query.next()) out.push_back(read_command(query.row()));
  return out;
}

std::optional<PosCommand> find_command(Db& db, std::int64_t id) {
  return db.query("SELECT * FROM pos_commands WHERE id = ?1").bind_all(id).first(read_command);
}

void complete_command(Db& db, std::int64_t id, const std::optional<std::string>& error,
                      TimePoint now) {
  // The status condition makes the first outcome final: a second call matches no row, so a command
  // already failed keeps its error and completion time. The caller is not told whether a row
  // changed.
  db.query(
        "UPDATE pos_commands SET status = ?2, error = ?3, completed_at = ?4"
        " WHERE id = ?1 AND status = 'pending'")
      .bind_all(id, error ? "failed" : "done", error, iso8601(now))
      .run();
}

std::expected<Session, SessionRefusal> resolve_command_session(Db& db, std::string_view token,
                                                               TimePoint now) {
  auto live = resolve_session(db, token, now);
  // Only an unknown token earns the second lookup; a live session or another refusal is returned
  // as it is.
  if (live || live.error() != SessionRefusal::kUnknown) return live;
  // The session must be revoked, not yet expired and still have a pending logout. Once
  // complete_command closes its last pending logout, EXISTS turns false and the same token is
  // refused again.
  auto signed_out =
      db.query(
            "SELECT s.id, s.organisation_id, s.device_id, s.account_id, s.user_id,"
            " s.branch_id, s.register_id FROM pos_sessions s"
            " WHERE s.token_hash = ?1 AND s.revoked_at IS NOT NULL AND s.expires_at > ?2"
            " AND EXISTS (SELECT 1 FROM pos_commands c WHERE c.session_id = s.id"
            " AND c.command = 'logout' AND c.status = 'pending')")
          .bind_all(token_hash(token), iso8601(now))
          .first([](Row row) { return session_columns(row); });
  if (!signed_out) return live;
  return *signed_out;
}

}  // namespace verbix::backend::store
