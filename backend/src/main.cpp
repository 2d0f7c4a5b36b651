// verbix-backend: wiring only. Opens and migrates the database, optionally
// seeds the demo shop, then serves until SIGINT or SIGTERM.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <iostream>
#include <system_error>

#include "api/routes.h"
#include "api/services.h"
#include "http/dispatch.h"
#include "http/listener.h"
#include "log.h"
#include "options.h"
#include "seed/demo.h"
#include "store/migrations.h"

namespace net = boost::asio;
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

std::string authority(const net::ip::address& address, std::uint16_t port) {
  std::string host = address.to_string();
  if (address.is_v6()) host = "[" + host + "]";
  return host + ":" + std::to_string(port);
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse_options(argc, argv);
  if (!options) {
    std::cerr << "verbix-backend: " << options.error() << "\n" << kUsage;
    return 2;
  }
  warn_if_not_folder(options->ui_dir, "--ui");
  warn_if_not_folder(options->updates_dir, "--updates");
  boost::system::error_code address_error;
  net::ip::address address = net::ip::make_address(options->listen_host, address_error);
  if (address_error) {
    log_error("--listen: bad address " + options->listen_host);
    return 2;
  }

  std::error_code ec;
  if (options->db.has_parent_path()) fs::create_directories(options->db.parent_path(), ec);
  auto db = store::Database::open(options->db);
  if (!db) {
    log_error(db.error());
    return 1;
  }
  if (auto applied = store::migrate(*db, store::shop_migrations()); !applied) {
    log_error("database " + options->db.string() + ": " + applied.error());
    return 1;
  }
  if (options->seed_demo) {
    auto seeded = seed::seed_demo(*db);
    if (!seeded) {
      log_error("demo seed: " + seeded.error());
      return 1;
    }
    if (*seeded) {
      // Shown once: only the hash is kept, so this is the one chance to note it.
      std::cout << "demo shop created: organisation " << (*seeded)->organisation_code << ", login "
                << (*seeded)->login << ", password " << (*seeded)->password << std::endl;
    }
  }

  net::io_context io{1};
  Services services{*db, options->updates_dir, ""};
  Router router = shop_routes();
  Site site{&router, &services, options->ui_dir};
  auto listener = Listener::open(io, {address, options->listen_port}, site, Limits{});
  if (!listener) {
    log_error(listener.error());
    return 1;
  }
  net::ip::tcp::endpoint bound = (*listener)->local_endpoint();
  services.listen_authority = authority(bound.address(), bound.port());

  net::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](const boost::system::error_code& error, int) {
    if (error) return;
    (*listener)->stop();
    io.stop();
  });
  (*listener)->run();
  std::cout << "listening on http://" << services.listen_authority << std::endl;
  io.run();
  return 0;
}
