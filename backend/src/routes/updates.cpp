// Register updates. The operator drops `<target>-<arch>.json`, the installer it
// names and the installer's minisign signature into the updates folder; the
// folder is read on every request, so new releases need no restart.
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "common/percent.h"
#include "log.h"
#include "platform/services.h"
#include "routes/routes.h"
#include "rules/update_version.h"

namespace verbix::backend {
namespace fs = std::filesystem;
namespace {

constexpr std::uintmax_t kMaxManifestBytes = 1024 * 1024;
constexpr std::uintmax_t kMaxSignatureBytes = 64 * 1024;

// A name that stays inside the folder: no separators, no "..", not hidden.
bool plain_file_name(std::string_view name) {
  return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// target and arch become part of a file name, so they are held to a tight alphabet.
bool plain_word(const std::string* value) {
  if (!value || value->empty() || value->size() > 64) return false;
  for (char c : *value) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::string> read_small_file(const fs::path& file, std::uintmax_t limit) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size > limit) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) return std::nullopt;
  return text.str();
}

ApiError manifest_invalid(const fs::path& file, const std::string& why) {
  log_error("update manifest " + file.string() + ": " + why);
  return ApiError{500, "UPDATE_MANIFEST_INVALID", "Манифест обновления повреждён"};
}

// Addresses are built from the configured public address, never from the
// request's Host header: behind TLS the till must get an https address, and a
// forged Host must not end up in what the till downloads.
std::string download_url(const Services& services, const std::string& file) {
  return services.public_url + "/api/pos/update/download/" +
         percent_encode(file, kEscapeAllButUnreserved);
}

// A regular file directly in the folder, not a link that could lead out of it.
bool plain_file_in(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(folder / name, ec));
}

Outcome manifest(Call& call) {
  const Services& services = call.services;
  const std::string* target = call.request.query_value("target");
  const std::string* arch = call.request.query_value("arch");
  const std::string* current_text = call.request.query_value("currentVersion");
  if (!plain_word(target) || !plain_word(arch)) {
    return std::unexpected(ApiError::bad_request("Некорректная платформа обновления"));
  }
  auto current = current_text ? parse_version(*current_text) : std::nullopt;
  if (!current) return std::unexpected(ApiError::bad_request("Некорректная версия приложения"));
  if (services.updates_dir.empty()) return Reply::no_content();

  fs::path manifest_file = services.updates_dir / (*target + "-" + *arch + ".json");
  std::error_code ec;
  if (!fs::exists(manifest_file, ec)) return Reply::no_content();
  auto text = read_small_file(manifest_file, kMaxManifestBytes);
  if (!text) return std::unexpected(manifest_invalid(manifest_file, "unreadable or too large"));
  json data = json::parse(*text, nullptr, false);
  if (!data.is_object()) {
    return std::unexpected(manifest_invalid(manifest_file, "not a JSON object"));
  }

  auto text_field = [&](const char* key) -> const std::string* {
    auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  };
  const std::string* version_text = text_field("version");
  const std::string* file = text_field("file");
  auto version = version_text ? parse_version(*version_text) : std::nullopt;
  if (!version) {
    return std::unexpected(manifest_invalid(manifest_file, "\"version\" is not a dotted number"));
  }
  if (!file || !plain_file_name(*file)) {
    return std::unexpected(manifest_invalid(manifest_file, "\"file\" is not a plain file name"));
  }
  if (compare_versions(*version, *current) <= 0) return Reply::no_content();

  // Offering a release that cannot be downloaded or verified would only fail later on the till.
  if (!plain_file_in(services.updates_dir, *file)) {
    return std::unexpected(manifest_invalid(manifest_file, "installer " + *file + " is missing"));
  }
  auto signature = read_small_file(services.updates_dir / (*file + ".minisig"), kMaxSignatureBytes);
  if (!signature) {
    return std::unexpected(
        manifest_invalid(manifest_file, "signature " + *file + ".minisig is missing"));
  }

  json answer = json::object();
  answer["version"] = *version_text;
  answer["url"] = download_url(services, *file);
  answer["signature"] = *signature;
  std::error_code size_error;
  auto size = fs::file_size(services.updates_dir / *file, size_error);
  if (!size_error) answer["size"] = size;
  if (const std::string* notes = text_field("notes")) answer["notes"] = *notes;
  return Reply(answer);
}

Outcome download(Call& call) {
  const Services& services = call.services;
  const std::string& name = call.param("file");
  if (services.updates_dir.empty() || !plain_file_name(name) ||
      !plain_file_in(services.updates_dir, name)) {
    return std::unexpected(ApiError::not_found("Файл обновления не найден"));
  }
  return Reply::file_download(services.updates_dir / name, "application/octet-stream");
}

}  // namespace

void add_update_routes(Router& router) {
  // The host updates itself whoever is at the till, the lock screen included.
  router.get("/api/pos/update/manifest", manifest, {.rights = lock_screen()});
  router.get("/api/pos/update/download/{file}", download, {.rights = lock_screen()});
}

}  // namespace verbix::backend
