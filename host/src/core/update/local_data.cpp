/*
 * Takes the offline data and then the session through the same steps: read, check for whole JSON,
 * flush a copy beside the original. It stops at the first failure. The install run calls it after
 * the download is verified and before the program file is replaced, so an error here leaves the
 * old program in place.
 */
#include "core/update/local_data.h"

#include <cerrno>
#include <nlohmann/json.hpp>

#include "core/storage/document_store.h"
#include "core/storage/file_ops.h"
#include "core/storage/session_store.h"
#include "core/update/status.h"

namespace verbix::update {
namespace {

constexpr const char* kOfflineDataFile = "offline-data.json";

// Checks that one file is whole JSON and leaves a flushed copy beside it.
std::expected<void, std::string> secure_file(const std::filesystem::path& data_dir,
                                             const char* name) {
  auto path = storage::data_file(data_dir, name);
  if (!path) return std::unexpected(path.error());
  auto text = storage::read_file(*path);
  if (!text) {
    // Only a missing file counts as nothing to save; any other read error stops the install.
    if (text.error().error == ENOENT) return {};
    return std::unexpected(storage::file_error(text.error().text));
  }
  // accept() checks without building the document; the message needs a parse.
  if (!nlohmann::json::accept(*text)) {
    std::string detail = "unexpected end of input";
    try {
      (void)nlohmann::json::parse(*text).is_null();
    } catch (const nlohmann::json::parse_error& e) {
      detail = e.what();
    }
    return std::unexpected(storage::file_error(message::invalid_json(name, detail)));
  }
  std::filesystem::path copy = *path;
  // Appends without a separator, giving offline-data.json.pre-update in the same folder.
  copy += kPreUpdateSuffix;
  return storage::flush_copy(*path, copy);
}

}  // namespace

std::expected<void, std::string> secure_local_data(const std::filesystem::path& data_dir) {
  for (const char* name : {kOfflineDataFile, storage::kSessionFile})
    if (auto r = secure_file(data_dir, name); !r) return r;
  return {};
}

}  // namespace verbix::update
