// POSIX file operations behind the document store and the key files. Errors are
// the system's own texts, with no storage prefix, so each caller can word its
// failure as its contract asks.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/text.h"
#include "common/unique_fd.h"

namespace verbix::storage {

struct ReadFailure {
  int error = 0;  // errno; ENOENT when the file is not there
  std::string text;
};

// The whole content of a file.
std::expected<std::string, ReadFailure> read_file(const std::filesystem::path& path);

// fsync of a file's data, and of a folder so that renames inside it are durable.
std::expected<void, std::string> sync_file(const std::filesystem::path& path);
std::expected<void, std::string> sync_folder(const std::filesystem::path& folder);

// Creates a file that must not exist yet (O_EXCL) with `mode`, writes `bytes`
// and syncs them. Used for files that are published by link(2) afterwards.
std::expected<void, std::string> write_new_file(const std::filesystem::path& path,
                                                std::string_view bytes, unsigned mode);

// `<path>.bak`, the old content while it is being replaced, and `<path>.lock`.
std::filesystem::path backup_path(const std::filesystem::path& path);
std::filesystem::path lock_path(const std::filesystem::path& path);

// Creates the folder (and missing parents) readable by the user alone (0700),
// and tightens one that an older version left open to others.
std::expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder);

// Waits for and holds an exclusive advisory lock (flock on `<path>.lock`) on
// one document, across threads and processes, until the descriptor closes.
std::expected<UniqueFd, std::string> lock_document(const std::filesystem::path& path);

// When `path` is missing and `<path>.bak` exists, renames the backup back. An
// absent backup is not an error.
std::expected<void, std::string> restore_backup(const std::filesystem::path& path);

// A check of the new content that runs on its own thread while the temporary
// file is synced; when it fails, the temporary file is dropped, the current
// file stays as it was, and its message is returned as it stands.
using ContentCheck = std::function<std::expected<void, std::string>()>;

// Replaces `path` with `bytes` under the document's lock, by way of a
// temporary file with a fresh name (`<path>.<16 hex digits>.tmp`, mode 0600,
// written, synced, closed; removed on any failure), `<path>.bak` (the old
// content while the rename happens) and one rename; the folder is synced at
// the end. Temporary files of writes that died earlier are removed first. The
// folder is made private (ensure_private_folder): these are the till's own files.
std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view bytes,
                                              const ContentCheck& check = {});

// The same, with the content produced piece by piece: the producer hands each
// piece to the writer it is given. Pieces already written start going to the
// disk while later ones are still being produced, so producing and the final
// sync overlap.
using ChunkWriter = std::function<std::expected<void, std::string>(std::string_view)>;
using ContentProducer = std::function<std::expected<void, std::string>(const ChunkWriter&)>;
std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              const ContentProducer& produce,
                                              const ContentCheck& check = {});

// The points of replace_file, in order, for crash tests that stop a child
// process at each one.
enum class WriteStep : std::uint8_t {
  kTempOpened,
  kTempHalfWritten,
  kTempWritten,
  kTempSynced,
  kTempClosed,
  kOldBackupRemoved,
  kCurrentMovedToBackup,
  kTempMovedToCurrent,
  kBackupRemoved,
  kFolderSynced,
};
inline constexpr int kWriteStepCount = 10;

namespace test_hooks {
// Called at every step of replace_file; null (the default) in the program.
// Returns 0 to go on, or an errno value the step then fails with, as if the
// system had reported it.
using WriteStepHook = int (*)(WriteStep);
void set_write_step_hook(WriteStepHook hook);
}  // namespace test_hooks

}  // namespace verbix::storage
