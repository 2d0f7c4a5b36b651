// Where the support programs may be installed. The Windows locations come from
// the environment as on the tills; on this platform they usually do not apply,
// and the search on PATH stands in for `where.exe`.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace verbix::support_tools {

// Reads one environment variable; nullopt when unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view)>;
EnvLookup process_env();

// Candidate files in the order they are tried. Only absolute paths are kept: a
// Windows default such as "C:\Program Files" would otherwise name a file
// relative to the working folder here.
std::vector<std::filesystem::path> anydesk_locations(const EnvLookup& env);
std::vector<std::filesystem::path> keyboard_locations(const EnvLookup& env);

// Program names looked up on PATH when no fixed location exists.
inline constexpr std::string_view kAnyDeskPrograms[] = {"anydesk"};
inline constexpr std::string_view kKeyboardPrograms[] = {"onboard", "matchbox-keyboard"};

// The first executable regular file `name` in the folders of `path_value`
// (colon-separated). Empty and relative entries are skipped so that nothing is
// started from the working folder.
std::optional<std::filesystem::path> find_on_path(std::string_view name,
                                                  std::string_view path_value);

}  // namespace verbix::support_tools
