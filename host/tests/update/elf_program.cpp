/*
 * Builds installer images by copying the running binary's ELF header and program headers from
 * /proc/self/exe and appending a payload. The headers are read once per process and reused; a
 * caller's change touches just the copy being returned.
 */
#include "update/elf_program.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace verbix::test {
namespace {

std::string own_headers() {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  std::string head(64 * 1024, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  ElfHeader h;
  if (head.size() < sizeof h) throw std::runtime_error("cannot read /proc/self/exe");
  std::memcpy(&h, head.data(), sizeof h);
  // The end is an offset from the start of the file: 13 entries of 56 bytes at offset 64 end at
  // 792.
  std::size_t end = h.e_phoff + std::size_t{h.e_phnum} * h.e_phentsize;
  if (end > head.size()) throw std::runtime_error("program headers beyond the first 64 KiB");
  return head.substr(0, end);
}

}  // namespace

std::string elf_program(std::string_view payload, const std::function<void(ElfHeader&)>& change) {
  static const std::string headers = own_headers();
  std::string image = headers + std::string(payload);
  if (change) {
    ElfHeader h;
    std::memcpy(&h, image.data(), sizeof h);
    change(h);
    std::memcpy(image.data(), &h, sizeof h);
  }
  return image;
}

}  // namespace verbix::test
