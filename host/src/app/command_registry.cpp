/*
 * Gathers the commands of all the core modules into one table. Each module adds its own entries to
 * a table passed by reference, and the finished table is then shared read-only.
 */
#include "app/command_registry.h"

#include "core/api_bridge/commands.h"
#include "core/customer_display/commands.h"
#include "core/device_identity/commands.h"
#include "core/network_anchor/commands.h"
#include "core/photo_upload/commands.h"
#include "core/printing/commands.h"
#include "core/storage/commands.h"
#include "core/support_tools/commands.h"
#include "core/update/commands.h"
#include "core/window/commands.h"

namespace verbix {
namespace {

CommandTable build_table() {
  CommandTable t;
  window::register_commands(t);
  customer_display::register_commands(t);
  storage::register_commands(t);
  support_tools::register_commands(t);
  device_identity::register_commands(t);
  network_anchor::register_commands(t);
  api_bridge::register_commands(t);
  printing::register_commands(t);
  update::register_commands(t);
  photo_upload::register_commands(t);
  return t;
}

}  // namespace

const CommandTable& command_table() {
  // Built on the first call; the language makes that safe when several threads arrive together.
  // Later calls return the same object, so references to it stay valid.
  static const CommandTable table = build_table();
  return table;
}

}  // namespace verbix
