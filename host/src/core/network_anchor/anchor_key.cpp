/*
 * Loads or makes the seed of an Ed25519 key, expands it into a key pair, and uses that pair to
 * sign and to name the key. load_or_create_key fills a guarded seed from a clear file, a sealed
 * file or the random generator, and each of these ends in the AnchorKey constructor. Buffers that
 * held a clear seed are wiped after use. sodium_init comes first because the random generator and
 * the key functions rely on it.
 */
#include "core/network_anchor/anchor_key.h"

#include <system_error>

#include "core/storage/document_store.h"
#include "core/storage/file_ops.h"
#include "core/storage/sealer.h"

namespace verbix::network_anchor {
namespace {

using Seed = std::array<std::uint8_t, crypto_sign_SEEDBYTES>;

// Wipes the seed on each way out of the scope that owns it, error returns included.
struct SeedGuard {
  Seed seed{};
  ~SeedGuard() { sodium_memzero(seed.data(), seed.size()); }
};

std::string base64url(const std::uint8_t* data, std::size_t size) {
  constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // The encoded length counts the terminating NUL: 32 bytes need 44, leaving 43 characters after
  // the resize.
  std::string out(sodium_base64_ENCODED_LEN(size, kVariant), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, kVariant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// Leaves the new seed in `seed` for the caller, while only its sealed form is written. On an error
// the caller builds no key from it, so a key that was not stored is not used.
std::expected<void, std::string> create_key(const std::filesystem::path& path,
                                            storage::Sealer& sealer, Seed& seed) {
  randombytes_buf(seed.data(), seed.size());
  if (!path.has_parent_path()) return std::unexpected(std::string(kInvalidKeyPath));
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return std::unexpected(ec.message());
  auto sealed = sealer.seal(seed);
  if (!sealed) return std::unexpected(sealed.error());
  return storage::replace_file(
      path, std::string_view(reinterpret_cast<const char*>(sealed->data()), sealed->size()));
}

}  // namespace

AnchorKey::AnchorKey(const Seed& seed) {
  crypto_sign_seed_keypair(public_.data(), secret_.data(), seed.data());
}

AnchorKey::~AnchorKey() {
  sodium_memzero(secret_.data(), secret_.size());
}

// The arrays are copied, so the source's secret must be wiped explicitly; its public half stays.
AnchorKey::AnchorKey(AnchorKey&& other) noexcept : public_(other.public_), secret_(other.secret_) {
  sodium_memzero(other.secret_.data(), other.secret_.size());
}

std::string AnchorKey::public_key() const {
  return base64url(public_.data(), public_.size());
}

std::string AnchorKey::key_id() const {
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), public_.data(), public_.size());
  // Two digits per byte plus the NUL that sodium_bin2hex writes: 32 bytes need 65.
  std::string hex(digest.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  hex.pop_back();
  return hex;
}

std::string AnchorKey::sign(std::string_view message) const {
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       secret_.data());
  return base64url(signature.data(), signature.size());
}

std::expected<AnchorKey, std::string> load_or_create_key(const std::filesystem::path& data_dir,
                                                         const std::filesystem::path& config_dir) {
  if (sodium_init() < 0) return std::unexpected(std::string("libsodium is unusable"));
  auto path = storage::data_file(data_dir, kKeyFile);
  if (!path) return std::unexpected(path.error());
  auto sealer = storage::user_sealer(config_dir);
  SeedGuard g;

  auto stored = storage::read_file(*path);
  if (stored) {
    // Length alone tells the two forms apart, so a sealed seed must not itself be 32 bytes long.
    if (stored->size() == g.seed.size()) {
      std::copy(stored->begin(), stored->end(), g.seed.begin());
    } else {
      auto plain =
          sealer->unseal({reinterpret_cast<const std::uint8_t*>(stored->data()), stored->size()});
      // A file that was read but gives no seed is an error and stays as it is; a new key here
      // would change the public key and the key id. Unsealed data of the wrong length is still
      // wiped.
      if (!plain || plain->size() != g.seed.size()) {
        if (plain) sodium_memzero(plain->data(), plain->size());
        return std::unexpected(std::string(kInvalidStoredKey));
      }
      std::copy(plain->begin(), plain->end(), g.seed.begin());
      sodium_memzero(plain->data(), plain->size());
    }
    sodium_memzero(stored->data(), stored->size());
    return AnchorKey(g.seed);
  }
  if (auto r = create_key(*path, *sealer, g.seed); !r) return std::unexpected(r.error());
  return AnchorKey(g.seed);
}

}  // namespace verbix::network_anchor
