/*
 * Reads, writes and lists files for tests, using binary streams so that bytes pass unchanged.
 */
#include "support/files.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace verbix::test {

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const std::filesystem::path& p, std::string_view bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

std::vector<std::string> file_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code, a folder that cannot be opened yields an empty range instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace verbix::test
