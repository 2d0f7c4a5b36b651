/*
 * Keeps a device identity as a JSON document and hands it out as a DeviceIdentity. load_or_create
 * reads the file and accepts it only through from_json; otherwise it takes a new identity from
 * new_identity. New or changed values go through write_identity before they are returned, so a
 * failed write fails the call and no unsaved key reaches the caller.
 */
#include "core/device_identity/identity.h"

#include <sodium.h>

#include <cstdlib>

#include "common/uuid.h"

namespace verbix::device_identity {
namespace {

constexpr const char* kPlatform = "linux";
constexpr const char* kDeviceType = "desktop";
constexpr const char* kOsName = "linux x86_64";
constexpr const char* kFallbackName = "POS desktop";

bool blank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
  return true;
}

// COMPUTERNAME wins when set at all (even empty); a chosen value that is blank
// falls back to the fixed name, a non-blank one is kept as it is.
std::string machine_name() {
  const char* v = std::getenv("COMPUTERNAME");
  if (v == nullptr) v = std::getenv("HOSTNAME");
  if (v == nullptr || blank(v)) return kFallbackName;
  return v;
}

std::expected<std::filesystem::path, std::string> write_identity(const std::filesystem::path& file,
                                                                 const DeviceIdentity& identity) {
  // A bare file name has no folder part and is refused before anything is written.
  if (!file.has_parent_path()) return std::unexpected(std::string(kFolderError));
  return storage::write_document(file, std::string_view(identity.to_json().dump(2)));
}

}  // namespace

json DeviceIdentity::to_json() const {
  json out = json::object();
  out["deviceKey"] = device_key;
  out["deviceName"] = device_name;
  out["platform"] = platform;
  out["deviceType"] = device_type;
  out["osName"] = os_name;
  out["appVersion"] = app_version;
  return out;
}

std::optional<DeviceIdentity> DeviceIdentity::from_json(const json& v) {
  if (!v.is_object()) return std::nullopt;
  // Gives a pointer into `v`, or null when the key is missing or not a string; nothing is copied
  // until all six have passed.
  auto field = [&](const char* key) -> const std::string* {
    auto it = v.find(key);
    return it != v.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
  };
  const std::string* values[] = {field("deviceKey"),  field("deviceName"), field("platform"),
                                 field("deviceType"), field("osName"),     field("appVersion")};
  for (const std::string* s : values)
    if (s == nullptr) return std::nullopt;
  // Filled by position: the order of `values` must follow the member order of DeviceIdentity. All
  // six are strings, so a swapped pair would still compile.
  return DeviceIdentity{*values[0], *values[1], *values[2], *values[3], *values[4], *values[5]};
}

DeviceIdentity new_identity(std::string_view app_version) {
  return DeviceIdentity{new_uuid_v4(), machine_name(), kPlatform,
                        kDeviceType,   kOsName,        std::string(app_version)};
}

// A file that is missing, unreadable or incomplete gives way to a new identity;
// a valid one is rewritten only when the application version moved on.
std::expected<DeviceIdentity, std::string> load_or_create(const std::filesystem::path& file,
                                                          std::string_view app_version) {
  // A repeated call returns 1, which is no failure; only a negative result is.
  if (sodium_init() < 0) return std::unexpected(std::string("libsodium is unusable"));
  std::optional<DeviceIdentity> stored;
  if (auto v = storage::read_document(file)) stored = DeviceIdentity::from_json(*v);
  // A key of white space alone counts as missing, even when the other five fields are valid.
  if (!stored || blank(stored->device_key)) {
    DeviceIdentity fresh = new_identity(app_version);
    if (auto r = write_identity(file, fresh); !r) return std::unexpected(r.error());
    return fresh;
  }
  // Any difference counts, so going back to an older version is written too. Only app_version
  // changes; the key and the device name stay as first stored, even if the machine was renamed
  // since.
  if (stored->app_version == app_version) return *stored;
  stored->app_version = app_version;
  if (auto r = write_identity(file, *stored); !r) return std::unexpected(r.error());
  return *stored;
}

}  // namespace verbix::device_identity
