// verbix-backend: wiring only. Opens and migrates the store, optionally seeds
// the demo shop, then serves until SIGINT or SIGTERM.
#include <iostream>
#include <system_error>

#include "log.h"
#include "options.h"
#include "platform/server.h"
#include "platform/services.h"
#include "realtime/channel.h"
#include "routes/routes.h"
#include "seed/demo.h"
#include "store/migrations.h"
#include "store/sessions.h"
#include "store/store_copy.h"

namespace fs = std::filesystem;
using namespace verbix::backend;

namespace {

// Both folders are read per request, so one that appears later (a UI build
// still running, an operator not done yet) is picked up without a restart.
void warn_if_not_folder(const fs::path& folder, const char* flag) {
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return;
  log_warning(std::string(flag) + " " + folder.string() + " is not a folder (yet)");
}

std::string authority(const tcp::endpoint& endpoint) {
  std::string host = endpoint.address().to_string();
  if (endpoint.address().is_v6()) host = "[" + host + "]";
  return host + ":" + std::to_string(endpoint.port());
}

// The migrated writer connection, or nothing after logging why.
std::unique_ptr<store::Db> open_store(const store::Location& location, bool seed_demo) {
  if (location.engine == store::Engine::kSqlite) {
    const fs::path file = location.target;
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  }
  // Never the password: logs are read by more people than the connection string.
  const std::string shown = location.shown();
  try {
    auto db = std::make_unique<store::Db>(location, store::Mode::kWriter);
    if (auto applied = store::migrate(*db, store::shop_migrations()); !applied) {
      log_error("database " + shown + ": " + applied.error());
      return nullptr;
    }
    if (seed_demo) {
      if (auto seeded = seed::seed_demo(*db)) {
        // The staff lines above carry the passwords; this only points at them.
        std::cout << "demo shop created: organisation " << seeded->organisation_code
                  << ", sign in with one of the demo staff lines above" << std::endl;
      }
    }
    return db;
  } catch (const std::exception& e) {
    log_error("database " + shown + ": " + e.what());
    return nullptr;
  }
}

// Moves a shop to another store, with the backend stopped: prints each table's
// rows as it is checked, and fails on the first difference.
int copy_store(const std::string& from, const std::string& to) {
  const auto source = store::Location::parse(from);
  const auto target = store::Location::parse(to);
  auto copied = store::copy_store(source, target, [](const store::CopiedTable& table) {
    std::cout << table.name << ": " << table.rows << " rows, sums agree" << std::endl;
  });
  if (!copied) {
    std::cerr << "verbix-backend: copy " << source.shown() << " -> " << target.shown() << ": "
              << copied.error() << "\n";
    return 1;
  }
  std::cout << "copied " << copied->tables.size() << " tables from " << source.shown() << " to "
            << target.shown() << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "copy-store") {
    if (argc != 4) {
      std::cerr << kUsage;
      return 2;
    }
    return copy_store(argv[2], argv[3]);
  }
  auto options = parse_options(argc, argv);
  if (!options) {
    std::cerr << "verbix-backend: " << options.error() << "\n" << kUsage;
    return 2;
  }
  boost::system::error_code address_error;
  net::ip::make_address(options->listen_host, address_error);
  if (address_error) {
    std::cerr << "verbix-backend: --listen: bad address " << options->listen_host << "\n";
    return 2;
  }
  warn_if_not_folder(options->ui_dir, "--ui");
  warn_if_not_folder(options->updates_dir, "--updates");

  const store::Location location = store::Location::parse(options->db);
  auto writer = open_store(location, options->seed_demo);
  if (!writer) return 1;

  Services services{.updates_dir = options->updates_dir,
                    .public_url = options->public_url,
                    .close_register_shift = close_register_shift};
  auto channel = realtime::Channel::create();
  Router router = shop_routes();
  channel->add_routes(router);
  Platform platform{
      .router = &router,
      .services = &services,
      .resolve_session = resolve_session,
      .clock = system_clock(),
      .publish = [channel](const std::vector<StoredEvent>& events) { channel->publish(events); },
      .ui_dir = options->ui_dir};
  ServerOptions server_options{.host = options->listen_host, .port = options->listen_port};
  auto server = Server::listen(server_options, location, std::move(writer), platform);
  if (!server) {
    log_error(server.error());
    return 1;
  }
  // Everything a request reads is in place before the first one is accepted.
  try {
    channel->attach(**server, location);
  } catch (const std::exception& e) {
    log_error(std::string("realtime: ") + e.what());
    return 1;
  }
  if (services.public_url.empty())
    services.public_url = "http://" + authority((*server)->endpoint());
  (*server)->stop_on_signals();
  (*server)->serve();
  std::cout << "listening on http://" << authority((*server)->endpoint()) << std::endl;
  (*server)->wait();
  return 0;
}
