// The one routine every print command ends in: network printer, then the
// system spooler, then the fallback folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "core/printing/spooler.h"

namespace verbix::printing {

// How long a network printer may take to accept a job.
inline constexpr std::chrono::seconds kNetworkTimeout{10};

// What the print commands deliver through; one per process, kept in the
// managed state so tests can put in their own spooler.
struct PrintDevices {
  PrintDevices(std::shared_ptr<Spooler> spooler, std::chrono::milliseconds network_timeout);
  std::shared_ptr<Spooler> spooler;
  std::chrono::milliseconds network_timeout{kNetworkTimeout};
};

PrintOutcome send_to_printer(std::span<const std::uint8_t> bytes, const PrintTarget& target,
                             PrintDevices& devices, const std::filesystem::path& data_dir);

}  // namespace verbix::printing
