#include "core/storage/file_ops.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <system_error>

#include "common/hex.h"

namespace verbix::storage {
namespace {

std::atomic<test_hooks::WriteStepHook> g_step_hook{nullptr};

// Bytes written before their write-back is started.
constexpr off_t kWriteBehind = 1 << 20;

// A step of replace_file is reached; a test may make it fail right there.
std::expected<void, std::string> reached(WriteStep step) {
  auto hook = g_step_hook.load(std::memory_order_relaxed);
  if (hook == nullptr) return {};
  if (int err = hook(step); err != 0) return std::unexpected(system_text(err));
  return {};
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

std::filesystem::path with_suffix(const std::filesystem::path& path, std::string_view suffix) {
  std::filesystem::path p = path;
  p += suffix;
  return p;
}

constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempTagLength = 16;

// 16 hex digits, fresh for every temporary file.
std::string temp_tag() {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, 0) != sizeof bits) {
    bits = static_cast<std::uint64_t>(::getpid()) << 32 ^ counter.fetch_add(1) ^
           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  std::array<std::uint8_t, sizeof bits> bytes;
  std::memcpy(bytes.data(), &bits, sizeof bits);
  static_assert(sizeof bits * 2 == kTempTagLength);
  return hex_encode(bytes);
}

// `<name>.<tag>.tmp` of this document, or the `<name>.tmp` older versions used.
bool is_temp_of(std::string_view entry, std::string_view name) {
  if (entry.size() < name.size() + kTempSuffix.size() || !entry.starts_with(name) ||
      !entry.ends_with(kTempSuffix))
    return false;
  std::string_view middle =
      entry.substr(name.size(), entry.size() - name.size() - kTempSuffix.size());
  if (middle.empty()) return true;
  if (middle.size() != kTempTagLength + 1 || middle[0] != '.') return false;
  return middle.substr(1).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Temporary files of earlier writes that died half-way. Only called under the
// document's lock, so no live writer owns one. Unlinking never follows a link.
void remove_stale_temps(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  std::error_code ec;
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (is_temp_of(it->path().filename().string(), name)) ::unlink(it->path().c_str());
  }
}

// The new content's file, removed again on every way out unless it became
// the document.
struct TempFile {
  std::filesystem::path path;
  UniqueFd fd;
  ~TempFile() {
    fd.reset();
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// A fresh name, created here and only here: never an existing file, never
// through a link someone planted.
std::expected<void, std::string> create_temp(const std::filesystem::path& path, TempFile& temp) {
  for (int attempt = 0;; ++attempt) {
    std::filesystem::path candidate =
        with_suffix(path, "." + temp_tag() + std::string(kTempSuffix));
    temp.fd = open_fd(candidate, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (temp.fd.valid()) {
      temp.path = std::move(candidate);
      return {};
    }
    if (errno != EEXIST || attempt == 3) return std::unexpected(system_text(errno));
  }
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

std::expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  std::error_code ec;
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  if (ec) return std::unexpected(ec.message());
  if (::mkdir(folder.c_str(), 0700) == 0) return {};
  if (errno != EEXIST) return std::unexpected(system_text(errno));
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return std::unexpected(system_text(errno));
  if (!S_ISDIR(st.st_mode)) return std::unexpected(system_text(ENOTDIR));
  // Made wider by an older version or another module: tighten it. A folder
  // that is not ours to change still works, so a refusal is not an error.
  if ((st.st_mode & 077) != 0) ::chmod(folder.c_str(), st.st_mode & 0700);
  return {};
}

std::expected<UniqueFd, std::string> lock_document(const std::filesystem::path& path) {
  UniqueFd fd = open_fd(lock_path(path), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
  if (!fd.valid()) return std::unexpected(system_text(errno));
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return std::unexpected(system_text(errno));
  }
  return fd;
}

std::expected<void, std::string> write_new_file(const std::filesystem::path& path,
                                                std::string_view bytes, unsigned mode) {
  UniqueFd fd = open_fd(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, static_cast<mode_t>(mode));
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
std::filesystem::path lock_path(const std::filesystem::path& path) {
  return with_suffix(path, ".lock");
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
  if (auto r = ensure_private_folder(folder); !r) return r;
  // One writer at a time, in this process or another (a headless call beside
  // the running till): the backup steps below are not safe to interleave.
  auto lock = lock_document(path);
  if (!lock) return std::unexpected(lock.error());

  // A crash between moving the old file aside and the final rename leaves only
  // the backup; put it back first, or the backup removal below would drop the
  // last good copy.
  if (auto r = restore_backup(path); !r) return r;
  remove_stale_temps(path);

  const std::filesystem::path bak = backup_path(path);
  TempFile tmp;
  if (auto r = create_temp(path, tmp); !r) return r;
  if (auto r = reached(WriteStep::kTempOpened); !r) return r;
  {
    const int fd = tmp.fd.get();
    off_t written = 0, queued = 0;
    bool first = true;
    const ChunkWriter write = [&](std::string_view piece) -> std::expected<void, std::string> {
      if (first) {
        // The crash tests stop here with a file that is really half there.
        first = false;
        const std::size_t half = piece.size() / 2;
        if (auto r = write_all(fd, piece.substr(0, half)); !r) return r;
        if (auto r = reached(WriteStep::kTempHalfWritten); !r) return r;
        written += static_cast<off_t>(half);
        piece.remove_prefix(half);
      }
      if (auto r = write_all(fd, piece); !r) return r;
      written += static_cast<off_t>(piece.size());
      // Start the write-back of what is complete; fsync below waits for it.
      if (written - queued >= kWriteBehind) {
        ::sync_file_range(fd, queued, written - queued, SYNC_FILE_RANGE_WRITE);
        queued = written;
      }
      return {};
    };
    if (auto r = produce(write); !r) return r;
    if (first) {
      if (auto r = reached(WriteStep::kTempHalfWritten); !r) return r;
    }
    if (auto r = reached(WriteStep::kTempWritten); !r) return r;
    auto synced = sync_fd(fd);
    if (checked.valid()) {
      if (auto ok = checked.get(); !ok) return ok;
    }
    if (!synced) return synced;
    if (auto r = reached(WriteStep::kTempSynced); !r) return r;
    if (tmp.fd.close() != 0) return std::unexpected(system_text(errno));
    if (auto r = reached(WriteStep::kTempClosed); !r) return r;
  }

  if (auto r = remove_if_present(bak); !r) return r;
  if (auto r = reached(WriteStep::kOldBackupRemoved); !r) return r;
  if (::rename(path.c_str(), bak.c_str()) != 0 && errno != ENOENT)
    return std::unexpected(system_text(errno));
  if (auto r = reached(WriteStep::kCurrentMovedToBackup); !r) return r;
  if (::rename(tmp.path.c_str(), path.c_str()) != 0) {
    const int first = errno;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) ::rename(bak.c_str(), path.c_str());
    return std::unexpected(system_text(first));
  }
  tmp.path.clear();  // it is the document now
  if (auto r = reached(WriteStep::kTempMovedToCurrent); !r) return r;
  if (auto r = remove_if_present(bak); !r) return r;
  if (auto r = reached(WriteStep::kBackupRemoved); !r) return r;
  // The renames are durable only once the folder itself is on the disk.
  if (auto r = sync_folder(folder); !r) return r;
  return reached(WriteStep::kFolderSynced);
}

namespace test_hooks {
void set_write_step_hook(WriteStepHook hook) {
  g_step_hook.store(hook);
}
}  // namespace test_hooks

}  // namespace verbix::storage
