// Installing on this platform: the verified download replaces the program file
// in one rename, so a crash leaves either the old or the new program, whole.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace verbix::update {

// Whether `program` is something this machine runs: an ELF executable (plain
// or position-independent) for the running architecture, its program headers
// inside the file. A script, a signature digest passed off as the program or
// another machine's build is refused (with the cashier's text) before it can
// take the till's place.
std::expected<void, std::string> check_executable(std::span<const std::uint8_t> program);

// The running program's file (/proc/self/exe), or the error text.
std::expected<std::filesystem::path, std::string> running_executable();

// Writes `program` beside `target` with the target's permission bits (0755
// when it has none), syncs it, renames it over `target` and syncs the folder.
// On failure `target` is untouched and no temporary file is left.
std::expected<void, std::string> replace_executable(const std::filesystem::path& target,
                                                    std::span<const std::uint8_t> program);

}  // namespace verbix::update
