// A spooler with a fixed printer list that records the RAW jobs it is given.
#pragma once

#include <optional>

#include "core/printing/spooler.h"

namespace verbix::test {

struct FakeSpooler : printing::Spooler {
  std::vector<printing::PrinterInfo> list;
  std::optional<std::string> list_error;   // printers() fails with this
  std::optional<std::string> print_error;  // print_raw() fails with this
  struct Job {
    std::string printer;
    std::string bytes;
    std::uint32_t copies;
  };
  std::vector<Job> jobs;

  std::expected<std::vector<printing::PrinterInfo>, std::string> printers() override {
    if (list_error) return std::unexpected(*list_error);
    return list;
  }
  std::expected<void, std::string> print_raw(const std::string& name,
                                             std::span<const std::uint8_t> bytes,
                                             std::uint32_t copies) override {
    if (print_error) return std::unexpected(name + ": " + *print_error);
    jobs.push_back({name, std::string(bytes.begin(), bytes.end()), copies});
    return {};
  }
};

}  // namespace verbix::test
