// The store the backend tests run on: SQLite files by default, PostgreSQL when
// VERBIX_TEST_STORE=postgres. On PostgreSQL the run starts a private cluster
// (scripts/pg-cluster, a Unix socket in a temporary folder, no TCP) the first
// time a test asks for a store and stops it when the binary exits, or uses the
// cluster VERBIX_TEST_PG names ("host=/path/to/socket/folder", keyword form).
#pragma once

#include <filesystem>
#include <string>

#include "store/location.h"

namespace verbix::backend::test {

bool testing_postgres();

// The store a test keeps at `file` (a path in the test's temporary folder): the
// file itself on SQLite; on PostgreSQL a database of its own, created empty
// the first time the path is asked for and the same database after that, so
// a test that restarts the backend on one path finds its data again.
store::Location store_at(const std::filesystem::path& file);

// Returns once a connection to the store at `file` waits for a lock (for the
// writer's lock, or a row another transaction holds); throws after 30 s.
// SQLite shows no waiting connection: there it gives other processes half a
// second to reach their BEGIN.
void await_waiting_writer(const std::filesystem::path& file);

// Every byte the store at `file` keeps, for looking for what must never be
// stored: the SQLite file and its WAL, or a dump of the PostgreSQL database.
std::string store_contents(const std::filesystem::path& file);

}  // namespace verbix::backend::test
