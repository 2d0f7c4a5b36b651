// Remote commands: an employee who manages the shop's registers sends
// "close_shift" or "logout" to a register of a branch of theirs; the till
// holding it is nudged over the realtime channel, polls its commands and
// completes each. What a command means for the store happens
// when it is issued, so the till only has to show it.
#include <string_view>

#include "common/try.h"
#include "platform/services.h"
#include "routes/routes.h"
#include "store/commands_repository.h"
#include "store/sessions.h"

namespace verbix::backend {
namespace {

constexpr std::string_view kCloseShift = "close_shift";
constexpr std::string_view kLogout = "logout";
constexpr std::size_t kMaxErrorLength = 2000;

// The `{id}` segment of the path, refused as the field `name` when it is no id.
Checked<std::int64_t> id_in_path(const Call& call, const char* name) {
  const json segment = {{name, call.param("id")}};
  return Fields::body(segment).id(name);
}

json command_json(const store::PosCommand& command) {
  return json{{"id", command.id},
              {"command", command.command},
              {"registerId", command.register_id},
              {"deviceId", or_null(command.device_id)},
              {"status", command.status},
              {"createdAt", command.created_at}};
}

// "logout" signs the holding device out and frees the register; "close_shift"
// closes the register's open shift. Either way this happens before the till
// hears of the command, so the till finds the store already changed.
Outcome issue_command(Call& call) {
  VERBIX_TRY(std::int64_t register_id, id_in_path(call, "registerId"));
  VERBIX_TRY(std::string command, call.body.text("command"));
  if (command != kCloseShift && command != kLogout) {
    return std::unexpected(call.body.invalid("command", "«close_shift» или «logout»"));
  }
  const Session& admin = call.till();
  auto branch = store::register_branch(call.db(), register_id, admin.organisation_id);
  if (!branch)
    return std::unexpected(ApiError::not_found("Касса не найдена", "REGISTER_NOT_FOUND"));

  auto holder = store::register_holder(call.db(), register_id, call.now);
  if (command == kLogout) {
    if (!holder) {
      return std::unexpected(ApiError::conflict("REGISTER_NOT_OCCUPIED", "Касса уже свободна"));
    }
    store::end_device_sessions(call.db(), holder->device_id, call.now);
  } else {
    if (!call.services.close_register_shift) {
      return std::unexpected(
          ApiError::conflict("SHIFT_CLOSE_UNAVAILABLE",
                             "Закрыть смену из панели пока нельзя: учёт смен не подключён"));
    }
    VERBIX_TRY_VOID(call.services.close_register_shift(call, register_id));
  }

  auto stored = store::insert_command(call.db(),
                                      {.organisation_id = admin.organisation_id,
                                       .register_id = register_id,
                                       .holder = holder,
                                       .command = command,
                                       .issued_by = admin.user_id.value_or(admin.account_id)},
                                      call.now);
  if (holder) {
    call.emit({.name = "pos:commands:available",
               .module = "registers",
               .branch_id = branch,
               .register_id = register_id,
               .device_id = holder->device_id,
               .entity_type = "pos-command",
               .entity_id = std::to_string(stored.id),
               .payload = {{"commandId", stored.id}, {"command", command}}});
  }
  json answer = command_json(stored);
  answer["delivered"] = holder.has_value();
  return Reply(json{{"command", std::move(answer)}});
}

Outcome poll_commands(Call& call) {
  json commands = json::array();
  for (const auto& command : store::pending_commands(call.db(), call.till().id)) {
    commands.push_back({{"id", command.id}, {"command", command.command}});
  }
  return Reply(json{{"commands", std::move(commands)}});
}

// Completing twice changes nothing; a till retrying after a lost answer is fine.
Outcome complete_command(Call& call) {
  VERBIX_TRY(std::int64_t id, id_in_path(call, "commandId"));
  VERBIX_TRY(auto error, call.body.optional<std::string>("error"));
  if (error && error->size() > kMaxErrorLength) {
    std::size_t end = kMaxErrorLength;
    while (end > 0 && (static_cast<unsigned char>((*error)[end]) & 0xC0) == 0x80) --end;
    error->resize(end);  // whole letters only
  }
  auto command = store::find_command(call.db(), id);
  if (!command || command->session_id != call.till().id) {
    return std::unexpected(ApiError::not_found("Команда не найдена", "COMMAND_NOT_FOUND"));
  }
  store::complete_command(call.db(), id, error, call.now);
  return Reply(json{{"ok", true}});
}

}  // namespace

void add_command_routes(Router& router) {
  // Managing the shop's registers is the settings' part, and only of the register's branch.
  router.post("/api/admin/registers/{id}/commands", issue_command,
              {.rights = needs({"canOpenSettings"}, {path_register("id")})});
  // A till signed out by a remote "logout" still reaches these until it completes it, and a
  // locked one hears its commands too.
  router.post(
      "/api/pos/commands/poll", poll_commands,
      {.rights = lock_screen(), .work = Work::kRead, .resolve_session = resolve_command_session});
  router.post("/api/pos/commands/{id}/complete", complete_command,
              {.rights = lock_screen(), .resolve_session = resolve_command_session});
}

}  // namespace verbix::backend
