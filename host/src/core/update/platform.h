// The machine this program was built for, as the update channel names it
// ("linux", "x86_64") and as an ELF header names it.
#pragma once

#include <elf.h>

#include <string_view>

namespace verbix::update::platform {

inline constexpr std::string_view kTarget = "linux";
#if defined(__x86_64__)
inline constexpr std::string_view kArch = "x86_64";
inline constexpr unsigned kElfMachine = EM_X86_64;
inline constexpr unsigned char kElfClass = ELFCLASS64;
#elif defined(__aarch64__)
inline constexpr std::string_view kArch = "aarch64";
inline constexpr unsigned kElfMachine = EM_AARCH64;
inline constexpr unsigned char kElfClass = ELFCLASS64;
#elif defined(__i386__)
inline constexpr std::string_view kArch = "i686";
inline constexpr unsigned kElfMachine = EM_386;
inline constexpr unsigned char kElfClass = ELFCLASS32;
#else
// No installer can match: updates are refused rather than guessed.
inline constexpr std::string_view kArch = "unknown";
inline constexpr unsigned kElfMachine = EM_NONE;
inline constexpr unsigned char kElfClass = ELFCLASSNONE;
#endif
inline constexpr unsigned char kElfData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

}  // namespace verbix::update::platform
