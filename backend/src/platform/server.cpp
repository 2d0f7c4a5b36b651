/*
 * Owns the listening socket, the network threads, the connections and the pools that work on the
 * store. listen builds everything or returns an error text, serve starts the accept loop and
 * threads and returns, and stop merely schedules drain, which closes connections and ends the
 * event loop. wait then joins the threads and stops the pools. Connections are held here by weak
 * pointers under mutex_, so each one lives as long as its own work does.
 */
#include "platform/server.h"

#include <sys/resource.h>

#include <algorithm>

#include "log.h"
#include "platform/connection.h"
#include "store/error.h"

namespace verbix::backend {
namespace {

// Descriptors kept back for the store, its WAL files, logs and the listener.
constexpr std::size_t kDescriptorReserve = 64;

}  // namespace

// Raises the soft limit to the hard one, which needs no privilege, and returns the limit in force.
// If the limit cannot be read it assumes 1024; an unlimited one is reported as 1048576.
std::size_t raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY ? 1 << 20 : static_cast<std::size_t>(limit.rlim_cur);
}

Server::Server(const ServerOptions& options, Platform platform)
    : options_(options),
      platform_(std::move(platform)),
      io_(std::make_unique<net::io_context>(static_cast<int>(options.network_threads))) {
  // Keeps io_->run() from returning while there is nothing to do; drain or the destructor releases
  // it.
  work_.emplace(net::make_work_guard(*io_));
}

std::expected<std::unique_ptr<Server>, std::string> Server::listen(
    const ServerOptions& options, const store::Location& db_file, std::unique_ptr<store::Db> writer,
    Platform platform) {
  std::unique_ptr<Server> server(new Server(options, std::move(platform)));
  ServerOptions& own = server->options_;
  const std::size_t descriptors = raise_descriptor_limit();
  // Zero means work out the cap from the descriptors. With a limit of 1024, 4 readers and 2
  // hashers, the reserve is 64 + 3 * 6 = 82 and the cap 942. The result stays between 16 and
  // 20000, and the comparison keeps the unsigned subtraction from wrapping.
  if (own.max_connections == 0) {
    std::size_t reserve = kDescriptorReserve + 3 * (own.readers + own.hashers);
    own.max_connections = descriptors > reserve + 16 ? descriptors - reserve : 16;
    own.max_connections = std::min<std::size_t>(own.max_connections, 20000);
  }

  std::vector<std::unique_ptr<store::Db>> readers, hashers;
  try {
    for (std::size_t i = 0; i < own.readers; ++i) {
      readers.push_back(std::make_unique<store::Db>(db_file, store::Mode::kReader));
    }
    // At least one hasher connection is opened, even when the options ask for none.
    for (std::size_t i = 0; i < std::max<std::size_t>(own.hashers, 1); ++i) {
      hashers.push_back(std::make_unique<store::Db>(db_file, store::Mode::kReader));
    }
  } catch (const store::StoreError& e) {
    return std::unexpected("cannot open the store for reading: " + std::string(e.what()));
  }
  server->writer_ = std::make_unique<Writer>(std::move(writer), server->platform_,
                                             own.max_queued_jobs, own.write_group);
  server->readers_ =
      std::make_unique<WorkerPool>("reader", std::move(readers), own.max_queued_jobs);
  server->hashers_ =
      std::make_unique<WorkerPool>("hasher", std::move(hashers), own.max_queued_hashes);

  beast::error_code ec;
  auto address = net::ip::make_address(own.host, ec);
  if (ec) return std::unexpected("bad listen address " + own.host);
  tcp::endpoint endpoint{address, own.port};
  // Captures ec by reference, so it reports the error of whichever step has just failed.
  auto fail = [&](const char* step) {
    return std::unexpected(std::string(step) + " " + own.host + ":" + std::to_string(own.port) +
                           ": " + ec.message());
  };
  server->acceptor_ = std::make_unique<tcp::acceptor>(*server->io_);
  tcp::acceptor& acceptor = *server->acceptor_;
  acceptor.open(endpoint.protocol(), ec);
  if (ec) return fail("cannot open");
  // Must come before bind; it lets a restarted server take the port while old connections linger
  // in TIME_WAIT.
  acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (ec) return fail("cannot set options on");
  acceptor.bind(endpoint, ec);
  if (ec) return fail("cannot bind");
  acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return fail("cannot listen on");
  // Read back from the socket because a configured port of 0 makes the system choose one.
  server->endpoint_ = acceptor.local_endpoint(ec);
  return server;
}

void Server::serve() {
  net::co_spawn(
      *io_, [this]() { return accept_loop(); }, net::detached);
  std::lock_guard lock(wait_mutex_);
  for (std::size_t i = 0; i < options_.network_threads; ++i) {
    threads_.emplace_back([this] { io_->run(); });
  }
}

// Must not run on a network thread, since wait joins those threads and a thread cannot join
// itself. The signal set and the acceptor use the io context, so they go before it.
Server::~Server() {
  stop();
  wait();
  // A server that never served still holds its work guard (drain never ran).
  work_.reset();
  signals_.reset();
  acceptor_.reset();
  // Handlers still queued (and the coroutines they would resume) go with the context.
  io_.reset();
}

net::awaitable<void> Server::accept_loop() {
  net::steady_timer pause(*io_);
  while (!stopping_) {
    beast::error_code ec;
    // Each socket gets its own strand, so handlers of one connection do not overlap although
    // several threads run the context.
    auto socket = co_await acceptor_->async_accept(net::make_strand(*io_),
                                                   net::redirect_error(net::use_awaitable, ec));
    if (stopping_ || !acceptor_->is_open()) co_return;
    if (ec) {
      // Out of descriptors and the like: this connection is lost; pause
      // briefly instead of spinning, then go on.
      log_warning("accept: " + ec.message());
      pause.expires_after(std::chrono::milliseconds(100));
      co_await pause.async_wait(net::redirect_error(net::use_awaitable, ec));
      continue;
    }
    admit(tcp::socket(std::move(socket)));
  }
}

// The caller must hold mutex_.
void Server::prune() {
  connections_.remove_if([](const std::weak_ptr<Connection>& c) { return c.expired(); });
}

// At the cap, the connection that has waited longest for a request makes room
// (slow or idle clients cannot lock others out); with none idle, the newcomer
// is turned away.
void Server::admit(tcp::socket socket) {
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard lock(mutex_);
    prune();
    // An evicted connection's entry stays listed until it expires and a later prune removes it, so
    // the list can briefly exceed the cap.
    if (connections_.size() >= options_.max_connections) {
      bool evicted = false;
      for (auto& weak : connections_) {
        if (auto other = weak.lock(); other && other->idle()) {
          other->close();
          evicted = true;
          break;
        }
      }
      if (!evicted) {
        beast::error_code ec;
        socket.close(ec);
        return;
      }
    }
    connection = std::make_shared<Connection>(*this, std::move(socket));
    connections_.push_back(connection);
  }
  // Started after mutex_ is released; the local pointer keeps the connection alive until then.
  connection->start();
}

std::size_t Server::connection_count() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(connections_.begin(), connections_.end(),
                    [](const std::weak_ptr<Connection>& c) { return !c.expired(); }));
}

// Hooks run once, on a network thread, when drain takes the list; one added after that is not run.
void Server::on_stop(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  stop_hooks_.push_back(std::move(hook));
}

void Server::stop_on_signals() {
  signals_ = std::make_unique<net::signal_set>(*io_, SIGINT, SIGTERM);
  signals_->async_wait([this](const beast::error_code& ec, int) {
    // Cancelling the wait in drain also calls this handler, with an error set, which must not
    // count as a signal.
    if (!ec) stop();
  });
}

// Only the first call has an effect. It returns before anything has closed; drain needs a thread
// running the context, and wait is what blocks until the end.
void Server::stop() {
  if (stopping_.exchange(true)) return;
  net::co_spawn(
      *io_, [this]() { return drain(); }, net::detached);
}

// Takes strong pointers under the lock so that callers can close connections without holding it.
// The result must be dropped soon, as connection_count counts whatever it keeps alive.
std::vector<std::shared_ptr<Connection>> Server::live() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<Connection>> out;
  for (auto& weak : connections_)
    if (auto c = weak.lock()) out.push_back(std::move(c));
  return out;
}

net::awaitable<void> Server::drain() {
  beast::error_code ec;
  // Ends the pending accept, after which accept_loop sees the stop and returns.
  acceptor_->close(ec);
  if (signals_) signals_->cancel(ec);
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(mutex_);
    // Swapped out so the hooks run unlocked; a hook that calls back into on_stop or
    // connection_count would otherwise deadlock.
    hooks.swap(stop_hooks_);
  }
  for (auto& hook : hooks) hook();

  // Idle connections go now; busy ones end after writing their answer.
  for (auto& connection : live())
    if (connection->idle()) connection->close();
  net::steady_timer tick(*io_);
  const auto give_up = std::chrono::steady_clock::now() + options_.stop_grace;
  // Looks every 20 ms until no connection is left or stop_grace has passed, closing those that
  // have become idle since. Whatever is still busy after that is closed mid-request.
  while (connection_count() > 0 && std::chrono::steady_clock::now() < give_up) {
    tick.expires_after(std::chrono::milliseconds(20));
    co_await tick.async_wait(net::redirect_error(net::use_awaitable, ec));
    for (auto& connection : live())
      if (connection->idle()) connection->close();
  }
  for (auto& connection : live()) connection->close();
  work_.reset();
  // Makes run() return on every network thread, even with handlers still queued, which lets wait
  // finish its joins.
  io_->stop();
}

// May be called more than once, for example by the owner and then by the destructor: the mutex
// makes callers take turns, and the second finds no threads left. The pools are tested for null
// because listen can fail before creating them.
void Server::wait() {
  std::lock_guard lock(wait_mutex_);
  for (auto& thread : threads_)
    if (thread.joinable()) thread.join();
  threads_.clear();
  // The store's queued work finishes before its connections close.
  if (writer_) writer_->stop();
  if (readers_) readers_->stop();
  if (hashers_) hashers_->stop();
}

}  // namespace verbix::backend
