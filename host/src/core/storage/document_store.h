// JSON documents in the data folder, replaced so that a crash or a power cut
// leaves either the old or the new content, never a half-written file.
//
// Every error returned here is already one of the storage family's texts: the
// data-folder text, or "файловая операция не удалась: " and a detail.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/json.h"
#include "core/storage/json_depth.h"

namespace verbix::storage {

inline constexpr std::string_view kDataFolderError =
    "не удалось определить папку данных приложения";
inline constexpr std::string_view kFileErrorPrefix = "файловая операция не удалась: ";

// "файловая операция не удалась: " + detail.
std::string file_error(std::string_view detail);

// `name` inside the data folder; the data-folder error when the folder is unknown
// (empty). The folder is not created here.
std::expected<std::filesystem::path, std::string> data_file(const std::filesystem::path& data_dir,
                                                            std::string_view name);

// The value of JSON text; the parser's message when it is not JSON, or the
// depth refusal when it nests deeper than kMaxDocumentDepth.
std::expected<json, std::string> parse_document(std::string_view text);

// The stored value, or null when there is none (no file, empty or blank text).
// A missing file is first restored from `<name>.bak` (an interrupted replace).
// Text that does not parse, or nests too deep, is moved aside to
// `<stem>.corrupt` and reported; the next read then gives null. Runs under the
// document's lock; the data folder is made private.
std::expected<json, std::string> read_document(const std::filesystem::path& path);

// Replaces the file with the compact JSON of `value` (or with `bytes` as they
// are) by replace_file: a fresh temporary file written and synced, old content
// kept as `<name>.bak` until the single rename is done, folder synced, all
// under the document's lock. Returns the full path. The parent folder is
// created (private) when missing. A value nested deeper than
// kMaxDocumentDepth is refused.
std::expected<std::filesystem::path, std::string> write_document(const std::filesystem::path& path,
                                                                 const json& value);
std::expected<std::filesystem::path, std::string> write_document(const std::filesystem::path& path,
                                                                 std::string_view bytes);

// Replaces the file with JSON text as it stands, the way write_document does,
// once the text is known to be one valid JSON value no deeper than
// kMaxDocumentDepth. The check runs while the text is being synced, so it adds
// next to nothing to a large write. Other text leaves the file as it was and
// fails with `refusal_prefix` + "not valid JSON" or + too_deep_text().
std::expected<std::filesystem::path, std::string> write_json_text(const std::filesystem::path& path,
                                                                  std::string_view text,
                                                                  std::string_view refusal_prefix);

// Flushes `from` to the disk, then replaces `to` with a copy of it in the same
// crash-safe way as write_document (the copy is synced too).
std::expected<void, std::string> flush_copy(const std::filesystem::path& from,
                                            const std::filesystem::path& to);

}  // namespace verbix::storage
