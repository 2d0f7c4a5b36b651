/*
 * Parses minisign keys and signature texts and verifies them with libsodium. Both public checks go
 * through read_signature, which settles the format, algorithm and key id, and end in
 * check_comment, which proves the trusted comment. Between the two, verify_minisign also hashes
 * the data and checks the file signature, while signed_comment skips that step because it has no
 * file.
 */
#include "core/update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace verbix::update {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Two algorithm bytes, eight of key id, then the key: 42 in all. A signature has the same head
// before its 64 bytes, making 74.
constexpr std::size_t kPublicKeySize = 2 + 8 + 32;
constexpr std::size_t kSignatureSize = 2 + 8 + 64;

std::optional<Bytes> base64_decode(std::string_view text) {
  // Four characters carry three bytes, and the extra 3 covers the rounded-down division: a
  // 56-character key line gets 45 bytes of room for its 42.
  Bytes out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  // Whitespace is skipped. With no end pointer given, any other leftover character makes the
  // decoding fail instead of being silently ignored.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(len);
  return out;
}

// Splits into views of the caller's text and drops a trailing carriage return. Empty lines are
// kept so that positions hold, but a final newline adds none: "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<MinisignPublicKey> key_from_line(std::string_view line) {
  auto raw = base64_decode(line);
  // A key is marked "Ed" even though the signatures accepted below must be marked "ED".
  if (!raw || raw->size() != kPublicKeySize || (*raw)[0] != 'E' || (*raw)[1] != 'd')
    return std::nullopt;
  MinisignPublicKey key;
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.key.begin());
  return key;
}

std::optional<MinisignPublicKey> key_from_file_text(std::string_view text) {
  auto lines = lines_of(text);
  if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:")) return std::nullopt;
  return key_from_line(lines[1]);
}

bool sodium_ready() {
  // Initialised once, on first use; sodium_init returns 1 when the library was already set up, so
  // only a negative result is a failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The parts of a .minisig text whose algorithm and key id are acceptable.
struct Signature {
  Bytes file_signature;      // Ed25519 over the file's BLAKE2b-512
  std::string_view comment;  // the trusted comment's text
  Bytes global_signature;    // Ed25519 over file_signature ‖ comment
};

std::expected<Signature, std::string> read_signature(const MinisignPublicKey& key,
                                                     std::string_view text) {
  if (!sodium_ready()) return std::unexpected("libsodium could not be initialised");
  // The order is untrusted comment, signature, trusted comment, global signature. The first line
  // is not looked at, as no signature covers it.
  auto lines = lines_of(text);
  if (lines.size() < 4 || !lines[2].starts_with(kTrustedPrefix))
    return std::unexpected("invalid signature: expected four lines with a trusted comment");
  auto sig = base64_decode(lines[1]);
  if (!sig || sig->size() != kSignatureSize)
    return std::unexpected("invalid signature: malformed signature line");
  if ((*sig)[0] == 'E' && (*sig)[1] == 'd') return std::unexpected(std::string(kLegacyRefused));
  if ((*sig)[0] != 'E' || (*sig)[1] != 'D')
    return std::unexpected("invalid signature: unsupported algorithm");
  // The key id only gives a clearer error early; the proof lies in the Ed25519 checks that follow.
  if (!std::equal(key.key_id.begin(), key.key_id.end(), sig->begin() + 2))
    return std::unexpected("signature was made with a different key");
  auto global = base64_decode(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES)
    return std::unexpected("invalid signature: malformed global signature");
  // The comment remains a view into `text`, so a Signature must not outlive it; check_comment
  // returns a copy.
  return Signature{Bytes(sig->begin() + 10, sig->end()), lines[2].substr(kTrustedPrefix.size()),
                   std::move(*global)};
}

std::expected<std::string, std::string> check_comment(const MinisignPublicKey& key,
                                                      const Signature& sig) {
  // Signing the file signature together with the comment ties the two, so a comment taken from
  // another signature fails. A 29-character comment makes 93 signed bytes.
  Bytes signed_part = sig.file_signature;
  signed_part.insert(signed_part.end(), sig.comment.begin(), sig.comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), signed_part.data(),
                                  signed_part.size(), key.key.data()) != 0)
    return std::unexpected("trusted comment verification failed");
  return std::string(sig.comment);
}

}  // namespace

std::expected<MinisignPublicKey, std::string> parse_public_key(std::string_view text) {
  if (!sodium_ready()) return std::unexpected("libsodium could not be initialised");
  if (auto key = key_from_file_text(text)) return *key;
  auto lines = lines_of(text);
  // A single line is either the key line or the whole file in base64. The key line is tried first,
  // and its size and algorithm bytes keep the two apart.
  if (lines.size() == 1) {
    if (auto key = key_from_line(lines[0])) return *key;
    if (auto file = base64_decode(lines[0])) {
      std::string_view decoded(reinterpret_cast<const char*>(file->data()), file->size());
      if (auto key = key_from_file_text(decoded)) return *key;
    }
  }
  return std::unexpected("invalid update public key");
}

std::expected<std::string, std::string> verify_minisign(const MinisignPublicKey& key,
                                                        std::string_view signature,
                                                        std::span<const std::uint8_t> data) {
  auto sig = read_signature(key, signature);
  if (!sig) return std::unexpected(sig.error());
  // The maximum size, 64 bytes, with no key makes this plain BLAKE2b-512, the digest that
  // pre-hashed signatures cover.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
  if (crypto_sign_verify_detached(sig->file_signature.data(), digest.data(), digest.size(),
                                  key.key.data()) != 0)
    return std::unexpected("signature verification failed");
  return check_comment(key, *sig);
}

std::expected<std::string, std::string> signed_comment(const MinisignPublicKey& key,
                                                       std::string_view signature) {
  // This proves the comment belongs to the file signature, not that any file matches it; the
  // download still has to pass verify_minisign.
  auto sig = read_signature(key, signature);
  if (!sig) return std::unexpected(sig.error());
  return check_comment(key, *sig);
}

}  // namespace verbix::update
