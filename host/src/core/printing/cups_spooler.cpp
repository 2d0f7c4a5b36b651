/*
 * Lists CUPS queues and submits raw jobs through libcups' default connection. Listing reduces each
 * destination to a name, status flags and a default mark; printing looks the queue up, copies its
 * capability info and then runs create, start, write and finish for each copy. The CUPS results
 * are owned by small RAII types, so early returns free them. CUPS keeps its last error per thread
 * and later calls can overwrite it, so the text has to be taken right after the failing call.
 */
#include "core/printing/cups_spooler.h"

#include <cups/cups.h>

#include <cstdlib>
#include <memory>

namespace verbix::printing {
namespace {

// Count and pointer are freed together, as cupsGetDests2 returned them; copying is off because two
// owners would free the same array.
struct DestList {
  int count = 0;
  cups_dest_t* dests = nullptr;
  DestList() = default;
  DestList(const DestList&) = delete;
  DestList& operator=(const DestList&) = delete;
  ~DestList() { cupsFreeDests(count, dests); }
};

struct DestFree {
  void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
struct DinfoFree {
  void operator()(cups_dinfo_t* i) const { cupsFreeDestInfo(i); }
};

std::string last_error() {
  const char* text = cupsLastErrorString();
  return text != nullptr && *text != '\0' ? text : ippErrorString(cupsLastError());
}

// Folds only A to Z, independent of locale; other bytes, such as non-ASCII UTF-8 letters, must
// match exactly.
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Spooler status flags as the UI knows them from the Windows spooler: paused
// for a stopped queue, printing while busy, 0 when idle.
std::uint32_t status_flags(const cups_dest_t& d) {
  // The option holds the IPP state as decimal text: "3" is idle, "4" processing and "5" stopped,
  // so "5" gives 0x1. A missing option counts as idle.
  const char* state = cupsGetOption("printer-state", d.num_options, d.options);
  const int s = state != nullptr ? std::atoi(state) : IPP_PSTATE_IDLE;
  if (s == IPP_PSTATE_STOPPED) return 0x1;       // PRINTER_STATUS_PAUSED
  if (s == IPP_PSTATE_PROCESSING) return 0x400;  // PRINTER_STATUS_PRINTING
  return 0;
}

}  // namespace

std::expected<std::vector<PrinterInfo>, std::string> CupsSpooler::printers() {
  DestList list;
  list.count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list.dests);
  if (list.count == 0) {
    // A count of 0 stands for both an empty list and a failure; the last status tells them apart.
    const ipp_status_t err = cupsLastError();
    // No server to ask, or a server without printers: nothing to list.
    if (err <= IPP_STATUS_OK_EVENTS_COMPLETE || err == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ||
        err == IPP_STATUS_ERROR_NOT_FOUND)
      return std::vector<PrinterInfo>{};
    return std::unexpected("очередь печати: " + last_error());
  }
  // Found in a separate pass because the default may be an instance, which the second pass skips;
  // its queue is then marked instead.
  std::string default_name;
  for (int i = 0; i < list.count; ++i)
    if (list.dests[i].is_default && list.dests[i].name != nullptr)
      default_name = list.dests[i].name;
  std::vector<PrinterInfo> out;
  for (int i = 0; i < list.count; ++i) {
    const cups_dest_t& d = list.dests[i];
    // Instances are option presets of a queue listed already.
    if (d.name == nullptr || *d.name == '\0' || d.instance != nullptr) continue;
    out.push_back(
        PrinterInfo{.name = d.name,
                    .status = status_flags(d),
                    .is_default = !default_name.empty() && ascii_iequal(d.name, default_name)});
  }
  return out;
}

// With 0 copies nothing is sent and the call succeeds once the queue is found. A failure at copy 2
// of 3 returns at once, with job 1 already submitted.
std::expected<void, std::string> CupsSpooler::print_raw(const std::string& name,
                                                        std::span<const std::uint8_t> bytes,
                                                        std::uint32_t copies) {
  std::unique_ptr<cups_dest_t, DestFree> dest(
      cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr));
  if (!dest) return std::unexpected(name + ": " + last_error());
  std::unique_ptr<cups_dinfo_t, DinfoFree> info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
  if (!info) return std::unexpected(name + ": " + last_error());
  // Each copy is its own job with one RAW document, as printers that count
  // documents expect.
  for (std::uint32_t copy = 0; copy < copies; ++copy) {
    int job_id = 0;
    if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest.get(), info.get(), &job_id, kSpoolerDocumentName,
                          0, nullptr) != IPP_STATUS_OK)
      return std::unexpected(std::string("StartDocPrinter не удался"));
    // CUPS_FORMAT_RAW asks for the bytes to pass without conversion; the final 1 marks this as the
    // job's last document.
    if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get(), job_id,
                              kSpoolerDocumentName, CUPS_FORMAT_RAW, 0, nullptr,
                              1) != HTTP_STATUS_CONTINUE) {
      const std::string cause = last_error();
      cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest.get(), job_id);
      return std::unexpected(cause);
    }
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(bytes.data()),
                             bytes.size()) != HTTP_STATUS_CONTINUE) {
      const std::string cause = last_error();
      // Close the request so the connection stays usable, then drop the
      // half-sent job rather than print part of it.
      cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get());
      cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest.get(), job_id);
      return std::unexpected(cause);
    }
    if (cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest.get(), info.get()) != IPP_STATUS_OK)
      return std::unexpected("EndDocPrinter: " + last_error());
  }
  return {};
}

}  // namespace verbix::printing
