/*
 * Offers one job to the network printer, then to the system spooler, and stops at the first that
 * returns an outcome; the reasons for failure gather in one list that the fallback receives last.
 */
#include "core/printing/send_to_printer.h"

#include "core/printing/fallback_transport.h"
#include "core/printing/network_transport.h"

namespace verbix::printing {

PrintDevices::PrintDevices(std::shared_ptr<Spooler> s, std::chrono::milliseconds timeout)
    : spooler(std::move(s)), network_timeout(timeout) {}

PrintOutcome send_to_printer(std::span<const std::uint8_t> bytes, const PrintTarget& target,
                             PrintDevices& devices, const std::filesystem::path& data_dir) {
  NetworkTransport network(devices.network_timeout);
  SpoolerTransport spooler(*devices.spooler);
  FallbackTransport fallback(fallback_dir(data_dir));
  // The job holds a view and a reference, so `bytes` and `target` must outlive every delivery.
  const PrintJob job{bytes, target, clamp_copies(target.copies)};
  std::vector<std::string> errors;
  for (Transport* t : {static_cast<Transport*>(&network), static_cast<Transport*>(&spooler)})
    if (auto outcome = t->deliver(job, errors)) return *outcome;
  return *fallback.deliver(job, errors);  // the fallback always answers
}

}  // namespace verbix::printing
