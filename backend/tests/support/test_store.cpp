/*
 * Maps a test's file path to the store behind it and lets tests look at that store from outside.
 * On SQLite the path itself is the store; on PostgreSQL store_at looks the path up in a
 * process-wide map and, on a miss, has the cluster create a database. The functions that watch for
 * lock waits and read contents go through store_at as well, so they reach the same database as the
 * test.
 */
#include "support/test_store.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "store/db.h"

namespace verbix::backend::test {
namespace {

// Goes through the shell, so callers quote arguments themselves. Only standard output is captured;
// trailing newlines are cut so that a printed connection string can be extended directly.
std::string run_script(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) out += buffer.data();
  // release() stops the deleter from closing the pipe a second time; closing it here is what
  // yields the exit status.
  if (pclose(pipe.release()) != 0) throw std::runtime_error(command + " failed: " + out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A PostgreSQL program of the installed server (pg-cluster picks the same one).
std::string pg_tool(const std::string& name) {
  if (const char* bin = std::getenv("VERBIX_PG_BIN"); bin != nullptr && *bin != '\0') {
    return std::string(bin) + "/" + name;
  }
  std::string found;
  // The greatest path as text wins, whatever order the folder is read in: of 15 and 16, the
  // program under 16.
  for (const auto& version : std::filesystem::directory_iterator("/usr/lib/postgresql")) {
    const auto program = version.path() / "bin" / name;
    if (std::filesystem::exists(program) && program.string() > found) found = program.string();
  }
  if (found.empty())
    throw std::runtime_error("no " + name + " (scripts/setup installs postgresql)");
  return found;
}

// The run's cluster: the one named by VERBIX_TEST_PG, or a private one
// started on first use and stopped (its folder removed) when the binary exits.
class Cluster {
 public:
  Cluster() {
    // With a given cluster folder_ stays empty, which tells the destructor to leave that cluster
    // running.
    if (const char* given = std::getenv("VERBIX_TEST_PG"); given != nullptr && *given != '\0') {
      base_ = given;
      return;
    }
    // Short: the socket's path must fit in about 100 bytes.
    char folder[] = "/tmp/vpg-XXXXXX";
    if (mkdtemp(folder) == nullptr) throw std::runtime_error("cannot create a cluster folder");
    folder_ = folder;
    // Throwaway: removed at exit, so syncing it to disk buys nothing.
    base_ =
        run_script(std::string(VERBIX_PG_CLUSTER_SCRIPT) + " start " + folder_ + " --throwaway");
  }
  ~Cluster() {
    if (folder_.empty()) return;
    try {
      run_script(std::string(VERBIX_PG_CLUSTER_SCRIPT) + " stop " + folder_);
    } catch (const std::exception&) {
      // Stopping is best effort at exit; the folder goes either way.
    }
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // A new empty database's connection string.
  std::string create_database() {
    // The process id keeps test binaries sharing one cluster apart, the counter the databases of
    // one binary: verbix_4242_1, then verbix_4242_2. The counter has no lock of its own; store_at
    // calls this while holding the mutex.
    const std::string name =
        "verbix_" + std::to_string(getpid()) + "_" + std::to_string(++created_);
    PGconn* admin = PQconnectdb((base_ + " dbname=postgres").c_str());
    std::string error;
    // Messages are copied into error before PQclear and PQfinish free them, and the throw waits
    // until both have run.
    if (PQstatus(admin) != CONNECTION_OK) {
      error = PQerrorMessage(admin);
    } else {
      PGresult* result = PQexec(admin, ("CREATE DATABASE " + name).c_str());
      if (PQresultStatus(result) != PGRES_COMMAND_OK) error = PQresultErrorMessage(result);
      PQclear(result);
    }
    PQfinish(admin);
    if (!error.empty()) throw std::runtime_error("test database: " + error);
    return base_ + " dbname=" + name;
  }

 private:
  std::string folder_;
  std::string base_;  // the connection string without a database
  int created_ = 0;
};

std::mutex mutex;
std::map<std::filesystem::path, std::string> databases;

// Built on the first call, so a run that never needs PostgreSQL starts no cluster.
Cluster& cluster() {
  static Cluster instance;
  return instance;
}

}  // namespace

bool testing_postgres() {
  static const bool postgres = [] {
    const char* store = std::getenv("VERBIX_TEST_STORE");
    return store != nullptr && std::string_view(store) == "postgres";
  }();
  return postgres;
}

store::Location store_at(const std::filesystem::path& file) {
  if (!testing_postgres()) return store::Location(file);
  std::lock_guard lock(mutex);
  auto it = databases.find(file);
  // The entry is added only after the database exists; if creation throws, the next call for this
  // path tries again.
  if (it == databases.end()) it = databases.emplace(file, cluster().create_database()).first;
  return store::Location(store::Engine::kPostgres, it->second);
}

void await_waiting_writer(const std::filesystem::path& file) {
  using namespace std::chrono_literals;
  if (!testing_postgres()) {
    std::this_thread::sleep_for(500ms);
    return;
  }
  // The query filters on the probe's own database, so lock waits in other tests' databases do not
  // count.
  store::Db probe(store_at(file), store::Mode::kReader);
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < give_up) {
    const auto waiting = probe
                             .query(
                                 "SELECT COUNT(*) AS n FROM pg_stat_activity"
                                 " WHERE datname = current_database() AND wait_event_type = 'Lock'")
                             .first([](store::Row row) { return row.get<std::int64_t>("n"); });
    if (waiting.value_or(0) > 0) return;
    std::this_thread::sleep_for(20ms);
  }
  throw std::runtime_error("no connection came to wait for a lock");
}

std::string store_contents(const std::filesystem::path& file) {
  if (!testing_postgres()) {
    std::string bytes;
    // Committed data may still sit only in the WAL. A file that does not exist adds no bytes.
    for (const auto& part : {file, std::filesystem::path(file.string() + "-wal")}) {
      std::ifstream in(part, std::ios::binary);
      bytes.append(std::istreambuf_iterator<char>(in), {});
    }
    return bytes;
  }
  // The quotes keep the connection string, which contains spaces, one shell argument.
  return run_script(pg_tool("pg_dump") + " --data-only '" + store_at(file).target + "'");
}

}  // namespace verbix::backend::test
