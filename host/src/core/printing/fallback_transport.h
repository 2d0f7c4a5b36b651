// The last resort: the job's bytes saved in the data folder with a note of
// why nothing printed, so no job is ever lost.
#pragma once

#include <filesystem>

#include "core/printing/transport.h"

namespace verbix::printing {

inline constexpr const char* kNoTargetError = "принтер не выбран и сетевой адрес не задан";

// `receipt-fallback` in the data folder, or in the temporary folder when the
// data folder is unknown.
std::filesystem::path fallback_dir(const std::filesystem::path& data_dir);

class FallbackTransport final : public Transport {
 public:
  explicit FallbackTransport(std::filesystem::path dir) : dir_(std::move(dir)) {}
  // Always handles the job.
  std::optional<PrintOutcome> deliver(const PrintJob& job,
                                      std::vector<std::string>& errors) override;

 private:
  std::filesystem::path dir_;
};

// Writes `bytes` to a new file `stem.bin` in `dir` (with "-1", "-2"... after
// the stem when taken). Never replaces a file and leaves no partial file
// behind. Returns the path written.
std::expected<std::filesystem::path, std::string> write_new_file(
    const std::filesystem::path& dir, const std::string& stem, std::span<const std::uint8_t> bytes);

}  // namespace verbix::printing
