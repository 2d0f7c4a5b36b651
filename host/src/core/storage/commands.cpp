/*
 * Connects the page's storage commands to two files in the data folder, one for offline data and
 * one for the session. Each handler first resolves its file, or checks its argument and then
 * resolves it, and the first step that fails ends the command with its error. Offline data is
 * stored as plain JSON, while session reads and writes go through a sealer obtained from the
 * config folder. Commands that write answer with the path.
 */
#include "core/storage/commands.h"

#include "core/storage/document_store.h"
#include "core/storage/session_store.h"

namespace verbix::storage {
namespace {

constexpr const char* kOfflineDataFile = "offline-data.json";

json storage_path(const std::filesystem::path& path) {
  return json{{"path", path.string()}};
}

// The `value` argument by reference: offline data runs to megabytes, and a copy
// would cost as much as the write.
std::expected<const json*, std::string> value_arg(const ArgReader& args) {
  // On success the pointer reaches into the arguments, so it may be used only while `args` is
  // alive.
  if (!args.has("value")) return std::unexpected(args.missing("value"));
  const json& value = args.value().at("value");
  // Reading offline data applies the same depth limit and sets a deeper file aside as corrupt, so
  // such a value is refused before it replaces a good file.
  if (too_deep(value))
    return std::unexpected(args.invalid(
        "value",
        "a JSON value nested at most " + std::to_string(kMaxDocumentDepth) + " levels deep"));
  return &value;
}

CommandResult offline_data_read(const ArgReader&, CommandContext& ctx) {
  VERBIX_TRY(auto file, data_file(ctx.data_dir, kOfflineDataFile));
  return read_document(file);
}

CommandResult offline_data_write(const ArgReader& args, CommandContext& ctx) {
  // The page sends the document as JSON text beside the arguments: written as it
  // came, with no tree built and turned back into text on the way.
  if (!args.has("value") && !ctx.attachment.empty()) {
    // A view over the attachment, not a copy. write_json_text checks that it is JSON within the
    // depth limit, and its refusals start with the prefix that names the command.
    std::string_view text(reinterpret_cast<const char*>(ctx.attachment.data()),
                          ctx.attachment.size());
    VERBIX_TRY(auto file, data_file(ctx.data_dir, kOfflineDataFile));
    VERBIX_TRY(auto written,
               write_json_text(file, text,
                               "invalid args for command " + std::string(args.command()) +
                                   ": the attached document is "));
    return storage_path(written);
  }
  VERBIX_TRY(const json* value, value_arg(args));
  VERBIX_TRY(auto file, data_file(ctx.data_dir, kOfflineDataFile));
  VERBIX_TRY(auto written, write_document(file, *value));
  return storage_path(written);
}

CommandResult pos_session_read(const ArgReader&, CommandContext& ctx) {
  VERBIX_TRY(auto file, data_file(ctx.data_dir, kSessionFile));
  return read_session(file, *user_sealer(ctx.config_dir));
}

CommandResult pos_session_write(const ArgReader& args, CommandContext& ctx) {
  VERBIX_TRY(const json* value, value_arg(args));
  VERBIX_TRY(auto file, data_file(ctx.data_dir, kSessionFile));
  VERBIX_TRY(auto written, write_session(file, *user_sealer(ctx.config_dir), *value));
  return storage_path(written);
}

CommandResult pos_session_clear(const ArgReader&, CommandContext& ctx) {
  VERBIX_TRY(auto file, data_file(ctx.data_dir, kSessionFile));
  // Clearing leaves the file in place and replaces its content with a JSON null, written without
  // the sealer.
  VERBIX_TRY(auto written, write_document(file, json(nullptr)));
  return storage_path(written);
}

}  // namespace

void register_commands(CommandTable& table) {
  // Reads are registered in order just like writes, because read_document can change files too: it
  // may restore a backup or move a damaged document aside.
  table.add({"offline_data_read", Execution::kInOrder, offline_data_read});
  table.add({"offline_data_write", Execution::kInOrder, offline_data_write});
  table.add({"pos_session_read", Execution::kInOrder, pos_session_read});
  table.add({"pos_session_write", Execution::kInOrder, pos_session_write});
  table.add({"pos_session_clear", Execution::kInOrder, pos_session_clear});
}

}  // namespace verbix::storage
