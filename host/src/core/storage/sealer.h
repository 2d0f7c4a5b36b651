// Per-user sealing of secrets before they touch the data folder (the POS
// session, the anchor key). Sealed bytes open only for the same user on the
// same machine, so a copied data folder is useless elsewhere.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace verbix::storage {

using Bytes = std::vector<std::uint8_t>;

// Errors are detail texts; callers put their own prefix in front.
class Sealer {
 public:
  virtual ~Sealer() = default;
  virtual std::expected<Bytes, std::string> seal(std::span<const std::uint8_t> plain) = 0;
  virtual std::expected<Bytes, std::string> unseal(std::span<const std::uint8_t> sealed) = 0;
};

// The Linux form: an authenticated secret box under a random per-user key kept
// in `config_dir` (outside the data folder, mode 0600), created on first seal.
std::unique_ptr<Sealer> user_sealer(const std::filesystem::path& config_dir);

// Name of the key file inside the config folder.
inline constexpr const char* kSealingKeyFile = "sealing.key";

}  // namespace verbix::storage
