#include "core/storage/file_ops.h"
#include "common/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <system_error>

namespace verbix::storage {
namespace {

std::atomic<test_hooks::WriteStepHook> g_step_hook{nullptr};

// Bytes written before their write-back is started.
constexpr off_t kWriteBehind = 1 << 20;

void reached(WriteStep step) {
  if (auto hook = g_step_hook.load(std::memory_order_relaxed)) hook(step);
}

UniqueFd open_fd(const std::filesystem::path& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return UniqueFd(fd);
}

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, std::string> sync_fd(int fd) {
  if (::fsync(fd) != 0) return std::unexpected(system_text(errno));
  return {};
}

// Unlinks `path`; one that is already gone is fine.
std::expected<void, std::string> remove_if_present(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(system_text(errno));
  return {};
}

std::filesystem::path with_suffix(const std::filesystem::path& path, const char* suffix) {
  std::filesystem::path p = path;
  p += suffix;
  return p;
}

}  // namespace

std::expected<std::string, ReadFailure> read_file(const std::filesystem::path& path) {
  UniqueFd fd = open_fd(path, O_RDONLY);
  if (!fd.valid()) return std::unexpected(ReadFailure{errno, system_text(errno)});
  struct stat st {};
  std::string out;
  if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ReadFailure{errno, system_text(errno)});
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

std::expected<void, std::string> sync_file(const std::filesystem::path& path) {
  UniqueFd fd = open_fd(path, O_RDONLY);
  if (!fd.valid()) return std::unexpected(system_text(errno));
  return sync_fd(fd.get());
}

std::expected<void, std::string> sync_folder(const std::filesystem::path& folder) {
  UniqueFd fd =
      open_fd(folder.empty() ? std::filesystem::path(".") : folder, O_RDONLY | O_DIRECTORY);
  if (!fd.valid()) return std::unexpected(system_text(errno));
  return sync_fd(fd.get());
}

std::expected<void, std::string> write_new_file(const std::filesystem::path& path,
                                                std::string_view bytes, unsigned mode) {
  UniqueFd fd = open_fd(path, O_WRONLY | O_CREAT | O_EXCL, static_cast<mode_t>(mode));
  if (!fd.valid()) return std::unexpected(system_text(errno));
  auto r = write_all(fd.get(), bytes);
  if (r) r = sync_fd(fd.get());
  if (r && fd.close() != 0) r = std::unexpected(system_text(errno));
  if (!r) ::unlink(path.c_str());
  return r;
}

std::filesystem::path backup_path(const std::filesystem::path& path) {
  return with_suffix(path, ".bak");
}
std::filesystem::path temp_path(const std::filesystem::path& path) {
  return with_suffix(path, ".tmp");
}

std::expected<void, std::string> restore_backup(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return {};
  if (errno != ENOENT) return std::unexpected(system_text(errno));
  if (::rename(backup_path(path).c_str(), path.c_str()) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(system_text(errno));
  }
  return sync_folder(path.parent_path());
}

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view bytes, const ContentCheck& check) {
  return replace_file(
      path, [bytes](const ChunkWriter& write) { return write(bytes); }, check);
}

namespace {

// Runs the check beside the caller; inline when no thread can be had.
std::future<std::expected<void, std::string>> start_check(const ContentCheck& check) {
  try {
    return std::async(std::launch::async, check);
  } catch (const std::system_error&) {
    std::promise<std::expected<void, std::string>> done;
    done.set_value(check());
    return done.get_future();
  }
}

}  // namespace

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              const ContentProducer& produce,
                                              const ContentCheck& check) {
  // The check runs on its own from the start, so it costs next to nothing
  // while the bytes are written and the disk catches up with the sync.
  std::future<std::expected<void, std::string>> checked;
  if (check) checked = start_check(check);

  const std::filesystem::path folder = path.parent_path();
  std::error_code ec;
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message());

  // A crash between moving the old file aside and the final rename leaves only
  // the backup; put it back first, or the backup removal below would drop the
  // last good copy.
  if (auto r = restore_backup(path); !r) return r;

  const std::filesystem::path tmp = temp_path(path);
  const std::filesystem::path bak = backup_path(path);
  {
    UniqueFd fd = open_fd(tmp, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (!fd.valid()) return std::unexpected(system_text(errno));
    reached(WriteStep::kTempOpened);
    off_t written = 0, queued = 0;
    bool first = true;
    const ChunkWriter write = [&](std::string_view piece) -> std::expected<void, std::string> {
      if (first) {
        // The crash tests stop here with a file that is really half there.
        first = false;
        const std::size_t half = piece.size() / 2;
        if (auto r = write_all(fd.get(), piece.substr(0, half)); !r) return r;
        reached(WriteStep::kTempHalfWritten);
        written += static_cast<off_t>(half);
        piece.remove_prefix(half);
      }
      if (auto r = write_all(fd.get(), piece); !r) return r;
      written += static_cast<off_t>(piece.size());
      // Start the write-back of what is complete; fsync below waits for it.
      if (written - queued >= kWriteBehind) {
        ::sync_file_range(fd.get(), queued, written - queued, SYNC_FILE_RANGE_WRITE);
        queued = written;
      }
      return {};
    };
    if (auto r = produce(write); !r) return r;
    if (first) reached(WriteStep::kTempHalfWritten);
    reached(WriteStep::kTempWritten);
    auto synced = sync_fd(fd.get());
    if (checked.valid()) {
      if (auto ok = checked.get(); !ok) {
        fd.reset();
        ::unlink(tmp.c_str());
        return ok;
      }
    }
    if (!synced) return synced;
    reached(WriteStep::kTempSynced);
    if (fd.close() != 0) return std::unexpected(system_text(errno));
    reached(WriteStep::kTempClosed);
  }

  if (auto r = remove_if_present(bak); !r) return r;
  reached(WriteStep::kOldBackupRemoved);
  if (::rename(path.c_str(), bak.c_str()) != 0 && errno != ENOENT)
    return std::unexpected(system_text(errno));
  reached(WriteStep::kCurrentMovedToBackup);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int first = errno;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) ::rename(bak.c_str(), path.c_str());
    return std::unexpected(system_text(first));
  }
  reached(WriteStep::kTempMovedToCurrent);
  if (auto r = remove_if_present(bak); !r) return r;
  reached(WriteStep::kBackupRemoved);
  // The renames are durable only once the folder itself is on the disk.
  if (auto r = sync_folder(folder); !r) return r;
  reached(WriteStep::kFolderSynced);
  return {};
}

namespace test_hooks {
void set_write_step_hook(WriteStepHook hook) {
  g_step_hook.store(hook);
}
}  // namespace test_hooks

}  // namespace verbix::storage
