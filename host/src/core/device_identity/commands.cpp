/*
 * Answers device_identity_get with the identity that load_or_create returns for the configured
 * version, so this read can also write the identity file when it has to be created or refreshed.
 */
#include "core/device_identity/commands.h"

#include "core/app_config.h"
#include "core/device_identity/identity.h"

namespace verbix::device_identity {
namespace {

CommandResult device_identity_get(const ArgReader&, CommandContext& ctx) {
  VERBIX_TRY(auto file, storage::data_file(ctx.data_dir, kIdentityFile));
  VERBIX_TRY(auto identity, load_or_create(file, config::kVersion));
  return identity.to_json();
}

}  // namespace

void register_commands(CommandTable& table) {
  table.add({"device_identity_get", Execution::kInOrder, device_identity_get});
}

}  // namespace verbix::device_identity
