// Byte-string helpers for the printing tests: hex and text pieces of a golden stream.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace verbix::test {

using Bytes = std::vector<std::uint8_t>;

// "1B 40 0A" -> bytes.
inline Bytes hex(std::string_view text) {
  Bytes out;
  std::istringstream in{std::string(text)};
  unsigned v;
  while (in >> std::hex >> v) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

inline Bytes ascii(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline std::string as_string(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

}  // namespace verbix::test
