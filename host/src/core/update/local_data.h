// Before the installer runs, the register's local data (offline data, then the
// session) is checked and copied to `<name>.pre-update`, both files flushed to
// the disk, because installing closes the register.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace verbix::update {

inline constexpr const char* kPreUpdateSuffix = ".pre-update";

// A file that does not exist is skipped. The error is a storage error text
// ("файловая операция не удалась: ..." or the data-folder text).
std::expected<void, std::string> secure_local_data(const std::filesystem::path& data_dir);

}  // namespace verbix::update
