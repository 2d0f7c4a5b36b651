// The command line of verbix-backend.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace verbix::backend {

struct Options {
  std::string listen_host = "127.0.0.1";  // IPv6 without brackets
  std::uint16_t listen_port = 5182;       // 0: any free port
  // An SQLite file, or a PostgreSQL connection string (store/location.h).
  std::string db = "var/verbix.sqlite";
  std::filesystem::path ui_dir;       // empty: no UI
  std::filesystem::path updates_dir;  // empty: no updates
  std::string public_url;             // empty: http:// and the listen address
  bool seed_demo = false;
};

std::expected<Options, std::string> parse_options(int argc, const char* const* argv);

extern const char* const kUsage;

}  // namespace verbix::backend
