// The anchor's Ed25519 key: only the 32-byte seed is stored, sealed for the
// current user, in network-anchor-ed25519.key in the data folder.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace verbix::network_anchor {

inline constexpr const char* kKeyFile = "network-anchor-ed25519.key";
inline constexpr std::string_view kInvalidStoredKey = "invalid stored network anchor key";
inline constexpr std::string_view kInvalidKeyPath = "invalid anchor key path";

// A key pair derived from the seed; the secret half is wiped on destruction.
class AnchorKey {
 public:
  explicit AnchorKey(const std::array<std::uint8_t, crypto_sign_SEEDBYTES>& seed);
  ~AnchorKey();
  AnchorKey(const AnchorKey&) = delete;
  AnchorKey& operator=(const AnchorKey&) = delete;
  AnchorKey(AnchorKey&& other) noexcept;
  AnchorKey& operator=(AnchorKey&&) = delete;

  // base64url of the public key, no padding (43 characters).
  std::string public_key() const;
  // Lower-case hex SHA-256 of the public key bytes (64 characters).
  std::string key_id() const;
  // Pure Ed25519 signature, base64url without padding (86 characters).
  std::string sign(std::string_view message) const;

 private:
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_{};
};

// Reads the key file (32 raw bytes are a clear seed, anything else must unseal
// to one), or creates and stores a new key when the file cannot be read.
// `config_dir` holds the user's sealing key.
std::expected<AnchorKey, std::string> load_or_create_key(const std::filesystem::path& data_dir,
                                                         const std::filesystem::path& config_dir);

}  // namespace verbix::network_anchor
