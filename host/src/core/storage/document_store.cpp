#include "core/storage/document_store.h"

#include <cstdio>
#include <system_error>

#include "core/storage/file_ops.h"
#include "core/storage/json_check.h"
#include "core/storage/json_depth.h"
#include "core/storage/json_writer.h"

namespace verbix::storage {
namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (i + static_cast<std::size_t>(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if (d < lo || d > hi) return false;
      lo = 0x80;
      hi = 0xBF;
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

bool blank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
  return true;
}

// Moves a file that cannot be used aside to `<stem>.corrupt` (replacing an
// older one), so the next read starts clean and the text is still there for
// whoever wants to look at it; the failure names both.
std::string set_aside(const std::filesystem::path& path, std::string_view why) {
  std::filesystem::path aside = path;
  aside.replace_extension("corrupt");
  std::rename(path.c_str(), aside.c_str());
  return file_error(path.filename().string() + ": не удалось разобрать данные (" +
                    std::string(why) + "). Файл сохранён как " + aside.string());
}

}  // namespace

std::string file_error(std::string_view detail) {
  std::string out(kFileErrorPrefix);
  out += detail;
  return out;
}

std::expected<std::filesystem::path, std::string> data_file(const std::filesystem::path& data_dir,
                                                            std::string_view name) {
  if (data_dir.empty()) return std::unexpected(std::string(kDataFolderError));
  return data_dir / name;
}

std::expected<json, std::string> parse_document(std::string_view text) {
  // Checked before parsing: a tree that deep would break whatever serialises
  // it next, and the check is quick beside the parse.
  if (check_json_text(text, kMaxDocumentDepth) == JsonTextCheck::kTooDeep)
    return std::unexpected(too_deep_text());
  try {
    return json::parse(text);
  } catch (const json::parse_error& e) {
    return std::unexpected(std::string(e.what()));
  }
}

std::expected<json, std::string> read_document(const std::filesystem::path& path) {
  if (auto r = ensure_private_folder(path.parent_path()); !r)
    return std::unexpected(file_error(r.error()));
  // Reading may restore the backup or set the file aside: not while another
  // process is in the middle of replacing it.
  auto lock = lock_document(path);
  if (!lock) return std::unexpected(file_error(lock.error()));
  if (auto r = restore_backup(path); !r) return std::unexpected(file_error(r.error()));

  auto text = read_file(path);
  if (!text) {
    if (text.error().error == ENOENT) return json(nullptr);
    return std::unexpected(file_error(text.error().text));
  }
  if (!valid_utf8(*text)) return std::unexpected(file_error("file is not valid UTF-8 text"));
  if (blank(*text)) return json(nullptr);

  auto value = parse_document(*text);
  if (!value) return std::unexpected(set_aside(path, value.error()));
  return value;
}

std::expected<std::filesystem::path, std::string> write_document(const std::filesystem::path& path,
                                                                 std::string_view bytes) {
  if (auto r = replace_file(path, bytes); !r) return std::unexpected(file_error(r.error()));
  return path;
}

std::expected<std::filesystem::path, std::string> write_document(const std::filesystem::path& path,
                                                                 const json& value) {
  // Streamed: the text goes to the disk while the rest is still being written.
  auto r = replace_file(
      path, [&value](const ChunkWriter& write) { return write_compact_json(value, write); });
  if (!r) return std::unexpected(file_error(r.error()));
  return path;
}

std::expected<std::filesystem::path, std::string> write_json_text(const std::filesystem::path& path,
                                                                  std::string_view text,
                                                                  std::string_view refusal_prefix) {
  bool refused = false;
  auto r = replace_file(path, text, [&]() -> std::expected<void, std::string> {
    switch (check_json_text(text, kMaxDocumentDepth)) {
      case JsonTextCheck::kValid: return {};
      case JsonTextCheck::kInvalid:
        refused = true;
        return std::unexpected(std::string(refusal_prefix) + "not valid JSON");
      case JsonTextCheck::kTooDeep:
        refused = true;
        return std::unexpected(std::string(refusal_prefix) + too_deep_text());
    }
    return {};
  });
  if (!r) return std::unexpected(refused ? r.error() : file_error(r.error()));
  return path;
}

std::expected<void, std::string> flush_copy(const std::filesystem::path& from,
                                            const std::filesystem::path& to) {
  if (auto r = sync_file(from); !r) return std::unexpected(file_error(r.error()));
  auto bytes = read_file(from);
  if (!bytes) return std::unexpected(file_error(bytes.error().text));
  if (auto r = replace_file(to, *bytes); !r) return std::unexpected(file_error(r.error()));
  return {};
}

}  // namespace verbix::storage
