// Where the shop's data lives: an SQLite file, or a PostgreSQL database named
// by a libpq connection string (a postgresql:// or postgres:// URI, or
// "host=... dbname=..." keywords).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace verbix::backend::store {

enum class Engine { kSqlite, kPostgres };

struct Location {
  Engine engine = Engine::kSqlite;
  std::string target;  // the file path, or the connection string

  // Reads `--db`: a connection string selects PostgreSQL, anything else is a file.
  static Location parse(std::string_view text);
  // A file path is always SQLite (implicit, so a path goes where a location is asked).
  Location(const std::filesystem::path& file)  // NOLINT(google-explicit-constructor)
      : engine(Engine::kSqlite), target(file.string()) {}
  Location(Engine engine, std::string target) : engine(engine), target(std::move(target)) {}

  // The target fit for logs: a password in the connection string is masked.
  std::string shown() const;
};

}  // namespace verbix::backend::store
