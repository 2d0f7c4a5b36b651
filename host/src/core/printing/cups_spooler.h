// The spooler on Linux: CUPS destinations and RAW jobs through libcups, on
// the server libcups picks (CUPS_SERVER, client.conf, or the local socket).
#pragma once

#include "core/printing/spooler.h"

namespace verbix::printing {

class CupsSpooler final : public Spooler {
 public:
  std::expected<std::vector<PrinterInfo>, std::string> printers() override;
  std::expected<void, std::string> print_raw(const std::string& name,
                                             std::span<const std::uint8_t> bytes,
                                             std::uint32_t copies) override;
};

}  // namespace verbix::printing
