// Whole-file reads and writes for test fixtures.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace verbix::test {

// The file's bytes; empty when it cannot be read.
std::string slurp(const std::filesystem::path& p);
// Writes the bytes, creating parent folders.
void put(const std::filesystem::path& p, std::string_view bytes);
// Names of the entries in a folder, sorted; empty when it cannot be read.
std::vector<std::string> file_names(const std::filesystem::path& folder);

}  // namespace verbix::test
