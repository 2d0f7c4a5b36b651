// The signed-in cashier's bearer token, read from the stored POS session.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace verbix::update {

// The trimmed `token` of the session. Fails with the storage error text, or
// with the sign-in message when there is no session or no usable token.
std::expected<std::string, std::string> session_token(const std::filesystem::path& data_dir,
                                                      const std::filesystem::path& config_dir);

}  // namespace verbix::update
