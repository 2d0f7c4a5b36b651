/*
 * Offers the anchor key through two commands: one returns its public key and id, the other signs a
 * challenge built from the argument fields. Each call loads the key afresh and wipes it on return,
 * and either one can create it on first use.
 */
#include "core/network_anchor/commands.h"

#include "core/network_anchor/anchor_key.h"
#include "core/network_anchor/challenge.h"

namespace verbix::network_anchor {
namespace {

CommandResult network_anchor_identity(const ArgReader&, CommandContext& ctx) {
  VERBIX_TRY(auto key, load_or_create_key(ctx.data_dir, ctx.config_dir));
  return json{{"publicKey", key.public_key()}, {"keyId", key.key_id()}};
}

CommandResult network_anchor_sign(const ArgReader& args, CommandContext& ctx) {
  // Unreadable fields fail before the key is touched.
  VERBIX_TRY(auto input, args.record("input"));
  std::array<std::string, kChallengeFields.size()> fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    VERBIX_TRY(fields[i], input.required<std::string>(kChallengeFields[i]));
  }
  VERBIX_TRY(auto key, load_or_create_key(ctx.data_dir, ctx.config_dir));
  auto message = challenge_message(fields);
  // Checked after the key is loaded, so a key error is reported ahead of a blank or overlong
  // field.
  if (!message) return std::unexpected(std::string(kInvalidChallenge));
  return json{{"signature", key.sign(*message)}, {"keyId", key.key_id()}};
}

}  // namespace

void register_commands(CommandTable& table) {
  table.add({"network_anchor_identity", Execution::kInOrder, network_anchor_identity});
  table.add({"network_anchor_sign", Execution::kInOrder, network_anchor_sign});
}

}  // namespace verbix::network_anchor
