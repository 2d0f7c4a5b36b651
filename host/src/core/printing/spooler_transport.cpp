/*
 * Sends a job through the system print queue. The delivery lists the printers, lets the name
 * matching pick one and passes the raw bytes to the spooler; a failed step adds its reason to the
 * shared error list and yields no outcome, so the caller moves on to its next transport. Matching
 * compares lower-cased names, so upper and lower case in the configured name do not matter.
 */
#include "core/printing/spooler.h"

#include <locale.h>
#include <wctype.h>

#include <memory>
#include <type_traits>

#include "core/printing/text_layout.h"

namespace verbix::printing {
namespace {

struct LocaleFree {
  void operator()(locale_t l) const { ::freelocale(l); }
};

// A process-wide UTF-8 character locale for towlower_l, independent of the
// user's locale settings; null when the C library lacks it.
locale_t utf8_locale() {
  static const std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFree> loc(
      ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr)));
  return loc.get();
}

}  // namespace

std::string lower_case(std::string_view utf8) {
  std::u32string u = utf8_to_u32(utf8);
  locale_t loc = utf8_locale();
  for (char32_t& c : u) {
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    } else if (loc != nullptr) {
      // Without the UTF-8 locale only ASCII letters are folded, and other letters must then match
      // in their exact case.
      c = static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), loc));
    }
  }
  return u32_to_utf8(u);
}

std::optional<std::string> choose_printer(const std::vector<PrinterInfo>& printers,
                                          const std::optional<std::string>& device_name) {
  const std::string wanted_raw = device_name ? trim_text(*device_name) : std::string();
  // A missing name and one of white space alone both ask for the default printer; when no printer
  // is flagged as default there is no choice.
  if (wanted_raw.empty()) {
    for (const auto& p : printers)
      if (p.is_default) return p.name;
    return std::nullopt;
  }
  if (printers.empty()) return *device_name;  // try the configured name as it stands
  const std::string wanted = lower_case(wanted_raw);
  for (const auto& p : printers)
    if (lower_case(p.name) == wanted) return p.name;
  // Reached only when no name matched exactly, so a full match beats a partial one earlier in the
  // list. A configured "kitchen" finds "Kitchen Printer 2", and "Kitchen Printer 2 (copy)" finds
  // it too; the first hit in list order wins.
  for (const auto& p : printers) {
    const std::string name = lower_case(p.name);
    if (name.find(wanted) != std::string::npos || wanted.find(name) != std::string::npos)
      return p.name;
  }
  return std::nullopt;
}

std::optional<PrintOutcome> SpoolerTransport::deliver(const PrintJob& job,
                                                      std::vector<std::string>& errors) {
  auto listed = spooler_.printers();
  // A failed listing counts as an empty one, so a configured name is still tried and print_raw
  // decides.
  const std::vector<PrinterInfo> printers =
      listed ? std::move(*listed) : std::vector<PrinterInfo>{};
  const auto name = choose_printer(printers, job.target.device_name);
  if (!name) {
    errors.emplace_back("в системе не найдено ни одного принтера");
    return std::nullopt;
  }
  auto printed = spooler_.print_raw(*name, job.bytes, job.copies);
  if (!printed) {
    errors.push_back("очередь печати: " + printed.error());
    return std::nullopt;
  }
  return PrintOutcome{
      .ok = true, .method = "windows-raw", .device_name = *name, .bytes = job.bytes.size()};
}

}  // namespace verbix::printing
