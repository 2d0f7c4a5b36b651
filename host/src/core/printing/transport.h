// One way of getting a finished byte stream to paper. The print routine tries
// the transports in turn; each either takes the job or says why it could not.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/printing/print_types.h"

namespace verbix::printing {

struct PrintJob {
  std::span<const std::uint8_t> bytes;
  const PrintTarget& target;
  std::uint32_t copies = 1;  // already clamped
};

class Transport {
 public:
  virtual ~Transport() = default;
  // The outcome when this transport handled the job; otherwise nullopt, with
  // the reasons (if it had anything to try) appended to `errors`.
  virtual std::optional<PrintOutcome> deliver(const PrintJob& job,
                                              std::vector<std::string>& errors) = 0;
};

}  // namespace verbix::printing
