// Raw TCP to a network printer (port 9100 by default), one connection per copy.
#pragma once

#include <chrono>

#include "core/printing/transport.h"

namespace verbix::printing {

class NetworkTransport final : public Transport {
 public:
  explicit NetworkTransport(std::chrono::milliseconds timeout = std::chrono::seconds(10))
      : timeout_(timeout) {}
  std::optional<PrintOutcome> deliver(const PrintJob& job,
                                      std::vector<std::string>& errors) override;

 private:
  std::chrono::milliseconds timeout_;  // for the connect and for each stalled send
};

// Connects to host:port (first resolved address only) and sends `bytes`;
// the error is the cause text.
std::expected<void, std::string> send_over_tcp(const std::string& host, std::uint16_t port,
                                               std::span<const std::uint8_t> bytes,
                                               std::chrono::milliseconds timeout);

}  // namespace verbix::printing
