// The records every print command shares: where a job goes (PrintTarget),
// what happened to it (PrintOutcome) and one spooler printer (PrinterInfo).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/args.h"

namespace verbix::printing {

inline constexpr std::uint16_t kDefaultPrinterPort = 9100;
inline constexpr std::uint32_t kMaxCopies = 10;

struct PrintTarget {
  std::optional<std::string> device_name;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  std::optional<std::uint32_t> copies;
};

// Absent or 0 prints once; more than ten prints ten.
std::uint32_t clamp_copies(std::optional<std::uint32_t> copies);

// Reads `deviceName`, `host`, `port` and `copies` of a print input.
std::expected<PrintTarget, std::string> read_target(const ArgReader& input);

struct PrintOutcome {
  bool ok = false;
  std::string method;  // "network", "windows-raw", "fallback-log" or "validation"
  std::optional<std::string> device_name;
  std::optional<std::string> fallback_path;
  std::uint64_t bytes = 0;
  std::optional<std::string> error;
};

json to_json(const PrintOutcome& outcome);
PrintOutcome validation_failure(std::string message);

struct PrinterInfo {
  std::string name;
  std::uint32_t status = 0;
  bool is_default = false;
};

json to_json(const PrinterInfo& printer);

}  // namespace verbix::printing
