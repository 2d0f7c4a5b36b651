// Installer images for the update tests: the ELF header and program headers
// of the running test binary (so a real executable of this machine) followed
// by a payload, optionally with the header changed.
#pragma once

#include <link.h>

#include <functional>
#include <string>
#include <string_view>

namespace verbix::test {

using ElfHeader = ElfW(Ehdr);  // the running machine's header type

std::string elf_program(std::string_view payload,
                        const std::function<void(ElfHeader&)>& change = {});

}  // namespace verbix::test
