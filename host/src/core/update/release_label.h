// What an installer's signature says it is. The operator signs with
//   minisign -S -m FILE -t "verbix-pos <version> <target>-<arch>"
// (for example "verbix-pos 1.2.0 linux-x86_64"), and the signature covers
// that trusted comment. Holding the offer to it means a genuinely signed old
// build cannot be offered under a new version number, nor another machine's
// build as ours.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace verbix::update {

inline constexpr std::string_view kProductLabel = "verbix-pos";

// "verbix-pos 1.2.0 linux-x86_64".
std::string release_label(std::string_view version, std::string_view target, std::string_view arch);

// Whether the signed label names a version newer than `running_version`, the
// `offered_version` itself, and this target and arch; the cashier's text if not.
std::expected<void, std::string> check_release_label(std::string_view label,
                                                     std::string_view offered_version,
                                                     std::string_view running_version,
                                                     std::string_view target,
                                                     std::string_view arch);

}  // namespace verbix::update
