/*
 * Saves print jobs on disk when they could not be printed. deliver joins the earlier errors into
 * one text, creates the folder, and has write_new_file store the bytes under a name built from the
 * clock. A text note with the same stem then goes beside them. The outcome is a failure either
 * way, and its fallback_path is set only once the bytes are on disk.
 */
#include "core/printing/fallback_transport.h"
#include "common/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

namespace verbix::printing {
namespace {

// Goes on after a short write: if 600 of 1000 bytes are taken, the next call starts at byte 600
// with 400 left. EINTR repeats the call, and any other error leaves its cause in errno for the
// caller.
bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::int64_t now_ms() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // A clock set before 1970 gives 0, so the file name never gets a minus sign.
  return ms < 0 ? 0 : ms;
}

}  // namespace

std::filesystem::path fallback_dir(const std::filesystem::path& data_dir) {
  std::error_code ec;
  if (!data_dir.empty()) {
    auto dir = std::filesystem::absolute(data_dir / "receipt-fallback", ec);
    return ec ? data_dir / "receipt-fallback" : dir;
  }
  auto tmp = std::filesystem::temp_directory_path(ec);
  return (ec ? std::filesystem::path("/tmp") : tmp) / "receipt-fallback";
}

std::expected<std::filesystem::path, std::string> write_new_file(
    const std::filesystem::path& dir, const std::string& stem,
    std::span<const std::uint8_t> bytes) {
  for (unsigned n = 0;; ++n) {
    const auto path = dir / (n == 0 ? stem + ".bin" : stem + "-" + std::to_string(n) + ".bin");
    // O_EXCL: two jobs in the same millisecond each get their own file.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
      // Only a taken name is worth another try. The last suffix tried is -10000, after which
      // EEXIST is returned like any other error.
      if (errno == EEXIST && n < 10000) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    // close is checked too, since some file systems report a failed write only then. release gives
    // up ownership first, so the descriptor is not closed twice.
    if (!write_all(fd.get(), bytes.data(), bytes.size()) || ::close(fd.release()) != 0) {
      // Read before unlink, which may overwrite errno.
      const std::string cause = std::strerror(errno);
      ::unlink(path.c_str());
      return std::unexpected(cause);
    }
    return path;
  }
}

std::optional<PrintOutcome> FallbackTransport::deliver(const PrintJob& job,
                                                       std::vector<std::string>& errors) {
  std::string error;
  for (const auto& e : errors) error += (error.empty() ? "" : " | ") + e;
  if (errors.empty()) error = kNoTargetError;

  // Filled in before anything is saved, so the early returns below still report why printing
  // failed.
  PrintOutcome outcome{
      .ok = false, .method = "fallback-log", .bytes = job.bytes.size(), .error = error};
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec) return outcome;
  auto bin = write_new_file(dir_, "receipt-" + std::to_string(now_ms()), job.bytes);
  if (!bin) return outcome;
  // The note beside it; losing only the note is acceptable.
  const std::string note = "Не напечатано: " + error + "\n";
  // The note takes the unique name of the saved file, so receipt-5-1.bin gets receipt-5-1.txt.
  auto txt = *bin;
  txt.replace_extension(".txt");
  UniqueFd fd(::open(txt.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() >= 0)
    write_all(fd.get(), reinterpret_cast<const std::uint8_t*>(note.data()), note.size());
  outcome.fallback_path = bin->string();
  return outcome;
}

}  // namespace verbix::printing
