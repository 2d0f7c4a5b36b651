/*
 * Reads the target fields shared by print inputs and turns outcomes and printer records into JSON
 * for the reply. Copies are kept as sent by read_target and limited separately by clamp_copies.
 */
#include "core/printing/print_types.h"

#include <limits>

#include "core/command_table.h"

namespace verbix::printing {

std::uint32_t clamp_copies(std::optional<std::uint32_t> copies) {
  std::uint32_t n = copies.value_or(1);
  if (n == 0) return 1;
  return n > kMaxCopies ? kMaxCopies : n;
}

std::expected<PrintTarget, std::string> read_target(const ArgReader& input) {
  PrintTarget t;
  VERBIX_TRY(t.device_name, input.optional<std::string>("deviceName"));
  VERBIX_TRY(t.host, input.optional<std::string>("host"));
  VERBIX_TRY(auto port, input.optional<std::uint32_t>("port"));
  if (port) {
    // The port is read as 32 bits and checked before narrowing; a bare cast would turn 65537 into
    // port 1.
    if (*port > std::numeric_limits<std::uint16_t>::max())
      return std::unexpected(input.invalid("port", "an unsigned 16-bit integer"));
    t.port = static_cast<std::uint16_t>(*port);
  }
  VERBIX_TRY(t.copies, input.optional<std::uint32_t>("copies"));
  return t;
}

// Unset optional fields are left out of the object instead of being written as null, so readers
// must test for the key.
json to_json(const PrintOutcome& outcome) {
  json j = json::object();
  j["ok"] = outcome.ok;
  j["method"] = outcome.method;
  if (outcome.device_name) j["deviceName"] = *outcome.device_name;
  if (outcome.fallback_path) j["fallbackPath"] = *outcome.fallback_path;
  j["bytes"] = outcome.bytes;
  if (outcome.error) j["error"] = *outcome.error;
  return j;
}

// For input refused before any transport ran, hence 0 bytes.
PrintOutcome validation_failure(std::string message) {
  return PrintOutcome{.ok = false, .method = "validation", .bytes = 0, .error = std::move(message)};
}

json to_json(const PrinterInfo& printer) {
  return json{{"name", printer.name},
              {"displayName", printer.name},
              {"status", printer.status},
              {"isDefault", printer.is_default}};
}

}  // namespace verbix::printing
