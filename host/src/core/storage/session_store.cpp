/*
 * Writes a JSON value to disk as a sealed, hex-coded envelope and reads it back. Writing goes from
 * compact text through the sealer to hex and the document store; reading reverses those steps and
 * parses the text. A stored value that is neither null nor such an envelope is taken for clear
 * text, sealed in place through write_session and returned.
 */
#include "core/storage/session_store.h"

#include <sodium.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "common/hex.h"
#include "core/storage/json_writer.h"

namespace verbix::storage {
namespace {

// The sealed size limit of the Windows sealing call, kept on every platform
// so that a file written here opens there.
constexpr std::uint64_t kMaxSealedSize = std::numeric_limits<std::uint32_t>::max();

std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

std::expected<std::filesystem::path, std::string> write_session(const std::filesystem::path& file,
                                                                Sealer& sealer, const json& value) {
  if (value.is_null()) return write_document(file, value);
  auto compact = compact_json(value);
  if (!compact) return std::unexpected(file_error(compact.error()));
  std::string& text = *compact;
  if (text.size() > kMaxSealedSize) return std::unexpected(file_error("POS session is too large"));
  auto sealed = sealer.seal(as_bytes(text));
  // Wiped before the result is looked at, so the clear text is cleared on failure as well.
  sodium_memzero(text.data(), text.size());
  if (!sealed)
    return std::unexpected(file_error("unable to encrypt POS session: " + sealed.error()));
  json envelope = json::object();
  envelope["format"] = kSessionFormat;
  envelope["value"] = hex_encode(*sealed);
  return write_document(file, envelope);
}

std::expected<json, std::string> read_session(const std::filesystem::path& file, Sealer& sealer) {
  auto stored = read_document(file);
  if (!stored || stored->is_null()) return stored;
  const json& v = *stored;
  // The order matters: `[]` on a const object needs the key to exist, so contains() has to come
  // first.
  const bool sealed_envelope = v.is_object() && v.contains("format") && v["format"].is_string() &&
                               v["format"] == kSessionFormat;
  if (!sealed_envelope) {
    // If sealing the old clear text fails, the whole read fails, although the value itself was
    // readable.
    if (auto r = write_session(file, sealer, v); !r) return std::unexpected(r.error());
    return stored;
  }
  auto hex = v.find("value");
  // With the format mark present, a missing value is an error and is not treated as clear text to
  // be sealed again.
  if (hex == v.end() || !hex->is_string())
    return std::unexpected(file_error("encrypted POS session is incomplete"));
  auto blob = hex_decode(hex->get_ref<const std::string&>());
  if (!blob) return std::unexpected(file_error("invalid encrypted session"));
  if (blob->size() > kMaxSealedSize)
    return std::unexpected(file_error("encrypted POS session is too large"));
  auto plain = sealer.unseal(*blob);
  if (!plain) return std::unexpected(file_error("unable to decrypt POS session: " + plain.error()));
  // The clear text holds the cashier's token: wipe it once parsed.
  auto result =
      parse_document(std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()));
  sodium_memzero(plain->data(), plain->size());
  if (!result)
    return std::unexpected(file_error("invalid decrypted POS session: " + result.error()));
  return result;
}

}  // namespace verbix::storage
