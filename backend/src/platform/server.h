// The HTTP server: network threads, the store's worker pools, the listener,
// the registry of live connections, and a clean stop.
//
// Threading (see backend/README.md): a few network threads run every socket;
// each connection is a coroutine on its own strand. Store work runs on worker
// threads that own their connections — one writer, several WAL readers — and
// comes back to the connection's strand as a finished answer. So a slow commit
// or a large body on one connection never holds up a health check or a
// realtime ping on another.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "http/asio.h"
#include "platform/dispatch.h"
#include "platform/worker_pool.h"

namespace verbix::backend {

class Connection;

struct ServerOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;  // 0: any free port
  std::size_t network_threads = 2;
  std::size_t readers = 2;
  // 0: below the process's descriptor limit, leaving room for the store and logs.
  std::size_t max_connections = 0;
  std::size_t max_queued_jobs = 512;  // per pool; more answer 503 "SERVER_BUSY"
  // Threads that check passwords and PINs (Rules::precheck), each Argon2 check
  // taking a core and up to 64 MiB; a short queue, so a flood of sign-ins is
  // answered 503 "SERVER_BUSY" instead of waiting, and never slows the writer.
  std::size_t hashers = 1;
  std::size_t max_queued_hashes = 8;
  GroupLimits write_group;  // how many queued writes share one commit
  std::chrono::seconds idle_timeout{
      30};  // the wait for a request's head on a kept-alive connection
  // Writing one answer (or one chunk of a file): a client that stops reading is dropped.
  std::chrono::seconds write_timeout{15};
  std::chrono::seconds stop_grace{10};  // answers in flight may finish within this on stop
};

class Server {
 public:
  // Opens the readers, binds and listens, but takes no connection yet: the
  // caller finishes the wiring requests read (services, modules attaching
  // themselves), then calls serve(). Clients that connect meanwhile wait in
  // the listen queue, so even the first request sees the finished wiring.
  // `writer` is the migrated connection that becomes the one writer.
  static std::expected<std::unique_ptr<Server>, std::string> listen(
      const ServerOptions& options, const store::Location& db_file,
      std::unique_ptr<store::Db> writer, Platform platform);
  ~Server();

  // Starts the network threads and accepting. Call once, after the wiring.
  void serve();

  tcp::endpoint endpoint() const { return endpoint_; }
  net::io_context& io() { return *io_; }
  const Platform& platform() const { return platform_; }

  // Stops accepting, lets answers in flight finish within the grace period,
  // closes every connection, runs the stop hooks, then finishes the store's
  // queued work and closes the store. Safe from any thread, more than once.
  void stop();
  // Blocks until the server has stopped.
  void wait();
  // Stops on SIGINT or SIGTERM.
  void stop_on_signals();
  // Called once when stopping, on a network thread (modules close their own connections).
  void on_stop(std::function<void()> hook);

  std::size_t connection_count() const;

  // For connections: store work and the registry.
  Writer& writer() { return *writer_; }
  WorkerPool& readers() { return *readers_; }
  WorkerPool& hashers() { return *hashers_; }
  const ServerOptions& options() const { return options_; }
  bool stopping() const { return stopping_.load(); }

 private:
  Server(const ServerOptions& options, Platform platform);
  net::awaitable<void> accept_loop();
  void admit(tcp::socket socket);
  net::awaitable<void> drain();
  void prune();
  std::vector<std::shared_ptr<Connection>> live();

  ServerOptions options_;
  Platform platform_;
  // Destroyed in ~Server in this order: the pools finish their jobs before the
  // network objects go, and those before the registry they may still reach.
  std::unique_ptr<net::io_context> io_;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work_;
  std::unique_ptr<tcp::acceptor> acceptor_;
  tcp::endpoint endpoint_;
  std::unique_ptr<Writer> writer_;
  std::unique_ptr<WorkerPool> readers_;
  std::unique_ptr<WorkerPool> hashers_;
  std::vector<std::thread> threads_;
  std::unique_ptr<net::signal_set> signals_;

  mutable std::mutex mutex_;
  std::list<std::weak_ptr<Connection>> connections_;
  std::vector<std::function<void()>> stop_hooks_;
  std::atomic<bool> stopping_{false};
  std::mutex wait_mutex_;
};

// Raises the soft limit on open descriptors to the hard one; returns the new soft limit.
std::size_t raise_descriptor_limit();

}  // namespace verbix::backend
