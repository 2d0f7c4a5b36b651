/*
 * Checks that downloaded bytes are a program for this machine, finds the running program's path
 * and swaps the new file in. The functions share no state and do not call each other:
 * replace_executable does not look at the contents, so check_executable has to run before it. The
 * swap writes a temporary file beside the target and renames it over the target, so the old
 * program stays in place until the new one is complete.
 */
#include "core/update/installer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <cstring>
#include <optional>

#include "core/storage/file_ops.h"
#include "core/update/platform.h"
#include "core/update/status.h"

namespace verbix::update {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDeletedSuffix = " (deleted)";
constexpr std::string_view kFailurePrefix = "installing the update failed: ";

std::string failure(std::string_view detail) {
  return std::string(kFailurePrefix) + std::string(detail);
}

// What is wrong with the header, read as the running machine's ELF class.
template <class Ehdr, class Phdr>
std::optional<std::string> elf_problem(std::span<const std::uint8_t> bytes) {
  // Guards the copy below, which reads a full header.
  if (bytes.size() < sizeof(Ehdr)) return "файл короче заголовка ELF";
  Ehdr h;
  std::memcpy(&h, bytes.data(), sizeof h);  // the byte order was checked first
  if (h.e_version != EV_CURRENT) return "неизвестная версия ELF";
  // Position-independent programs carry the type ET_DYN, so both types are accepted.
  if (h.e_type != ET_EXEC && h.e_type != ET_DYN) return "это не исполняемый файл";
  if (h.e_machine != platform::kElfMachine)
    return "программа для другой архитектуры, нужна " + std::string(platform::kArch);
  const std::uint64_t table_end =
      std::uint64_t{h.e_phoff} + std::uint64_t{h.e_phnum} * std::uint64_t{h.e_phentsize};
  if (h.e_phnum == 0 || h.e_phentsize != sizeof(Phdr) || table_end > bytes.size())
    return "повреждённый заголовок ELF";
  return std::nullopt;
}

}  // namespace

std::expected<void, std::string> check_executable(std::span<const std::uint8_t> program) {
  std::optional<std::string> problem;
  // The length test comes first, as the comparison and the class and data bytes read next lie
  // within those EI_NIDENT bytes.
  if (program.size() < EI_NIDENT || std::memcmp(program.data(), ELFMAG, SELFMAG) != 0)
    problem = "файл не является программой (нет заголовка ELF)";
  else if (program[EI_CLASS] != platform::kElfClass || program[EI_DATA] != platform::kElfData)
    problem = "программа для другой архитектуры, нужна " + std::string(platform::kArch);
  else if (platform::kElfClass == ELFCLASS64)
    problem = elf_problem<Elf64_Ehdr, Elf64_Phdr>(program);
  else
    problem = elf_problem<Elf32_Ehdr, Elf32_Phdr>(program);
  if (problem) return std::unexpected(message::refused(*problem));
  return {};
}

std::expected<fs::path, std::string> running_executable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(failure(ec.message()));
  // After an earlier install in this process the link names the replaced file.
  std::string text = exe.string();
  // "/opt/app/host (deleted)" becomes "/opt/app/host", which is where the newer program now lies.
  if (text.ends_with(kDeletedSuffix)) text.resize(text.size() - kDeletedSuffix.size());
  return fs::path(text);
}

std::expected<void, std::string> replace_executable(const fs::path& target,
                                                    std::span<const std::uint8_t> program) {
  if (target.empty() || !target.has_filename()) return std::unexpected(failure("no program path"));
  unsigned mode = 0755;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return std::unexpected(failure(target.string() + " is not a file"));
    // An existing program keeps its permission bits. A target without any execute bit, such as
    // 0644, gets 0755 instead, as does a missing one.
    if ((st.st_mode & 0111) != 0) mode = st.st_mode & 07777;
  }
  // Same folder as the target, because rename cannot cross file systems.
  fs::path temp = target;
  temp.replace_filename("." + target.filename().string() + ".update-" + std::to_string(::getpid()));
  ::unlink(temp.c_str());  // a leftover of an interrupted install

  std::string_view bytes(reinterpret_cast<const char*>(program.data()), program.size());
  if (auto r = storage::write_new_file(temp, bytes, mode); !r) {
    ::unlink(temp.c_str());
    return std::unexpected(failure(r.error()));
  }
  // write_new_file's mode passes through the umask; the program must stay executable.
  if (::chmod(temp.c_str(), mode) != 0 || ::rename(temp.c_str(), target.c_str()) != 0) {
    // Saved before the unlink, which may change errno.
    int err = errno;
    ::unlink(temp.c_str());
    return std::unexpected(failure(system_text(err)));
  }
  // Makes the rename itself durable. An error here is reported although the new program is already
  // in place.
  if (auto r = storage::sync_folder(target.parent_path()); !r)
    return std::unexpected(failure(r.error()));
  return {};
}

}  // namespace verbix::update
