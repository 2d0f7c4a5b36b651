// The system print spooler: its printer list and RAW jobs. The choice of a
// printer from a configured name lives here, the system calls behind Spooler.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/printing/transport.h"

namespace verbix::printing {

class Spooler {
 public:
  virtual ~Spooler() = default;
  // No spooler reachable is an empty list; a spooler that answers with an
  // error fails with the system's text.
  virtual std::expected<std::vector<PrinterInfo>, std::string> printers() = 0;
  // `copies` RAW documents of `bytes` on printer `name`; the error is the cause.
  virtual std::expected<void, std::string> print_raw(const std::string& name,
                                                     std::span<const std::uint8_t> bytes,
                                                     std::uint32_t copies) = 0;
};

inline constexpr const char* kSpoolerDocumentName = "Verbix ESC/POS Receipt";

// The printer to use for `device_name` (exact match ignoring case first, then
// containment either way) or the default printer when no name is given.
std::optional<std::string> choose_printer(const std::vector<PrinterInfo>& printers,
                                          const std::optional<std::string>& device_name);

// Unicode lower case (as far as the C library's UTF-8 tables know it).
std::string lower_case(std::string_view utf8);

class SpoolerTransport final : public Transport {
 public:
  explicit SpoolerTransport(Spooler& spooler) : spooler_(spooler) {}
  std::optional<PrintOutcome> deliver(const PrintJob& job,
                                      std::vector<std::string>& errors) override;

 private:
  Spooler& spooler_;
};

}  // namespace verbix::printing
