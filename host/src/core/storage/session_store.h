// The POS session on disk: sealed for the current user inside the envelope
// {"format":"dpapi-v1","value":"<lower-case hex>"}, which files written on
// Windows use as well.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "core/storage/document_store.h"
#include "core/storage/sealer.h"

namespace verbix::storage {

inline constexpr const char* kSessionFile = "pos-session.json";
inline constexpr const char* kSessionFormat = "dpapi-v1";

// null is written as the text `null`; any other value is sealed first.
std::expected<std::filesystem::path, std::string> write_session(const std::filesystem::path& file,
                                                                Sealer& sealer, const json& value);

// The unsealed value, or null. A session an older version kept in clear text
// is sealed on the way.
std::expected<json, std::string> read_session(const std::filesystem::path& file, Sealer& sealer);

}  // namespace verbix::storage
