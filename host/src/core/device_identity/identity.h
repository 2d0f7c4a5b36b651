// The device's stable identity: a random key made once per user profile plus a
// few descriptive fields, kept in device-identity.json in the data folder.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/storage/document_store.h"

namespace verbix::device_identity {

inline constexpr const char* kIdentityFile = "device-identity.json";
inline constexpr std::string_view kFolderError = "не удалось определить папку идентификатора";

struct DeviceIdentity {
  std::string device_key;
  std::string device_name;
  std::string platform;
  std::string device_type;
  std::string os_name;
  std::string app_version;

  json to_json() const;
  // All six fields present as strings; other keys ignored.
  static std::optional<DeviceIdentity> from_json(const json& v);
};

// A fresh identity for this machine with a new random key.
DeviceIdentity new_identity(std::string_view app_version);

// The stored identity, created or refreshed as needed (see the .cpp).
std::expected<DeviceIdentity, std::string> load_or_create(const std::filesystem::path& file,
                                                          std::string_view app_version);

}  // namespace verbix::device_identity
