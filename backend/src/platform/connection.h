// One HTTP/1.1 connection as a coroutine on its own strand: read a request
// within its deadline, hand its work to the store's workers (or answer at once,
// or later, or hand the socket over as a WebSocket), write the answer within
// the write timeout, repeat while kept alive.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "http/asio.h"
#include "http/message.h"
#include "platform/router.h"
#include "platform/worker_pool.h"

namespace verbix::backend {

class Server;

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Server& server, tcp::socket socket);
  void start();
  // Waiting for the head of a request (new or kept alive): safe to drop.
  bool idle() const { return idle_.load(); }
  // Closes the socket from any thread; the coroutine ends at its next step.
  void close();

 private:
  enum class Next { kKeepAlive, kClose, kHandedOver };
  net::awaitable<void> run();
  net::awaitable<Next> serve_one();
  net::awaitable<Response> answer(const Route& route, Request& request);
  net::awaitable<Response> run_on_store(const Route& route, const Request& request);
  // A job on `pool` that may answer instead of the route; 503 when the pool is full.
  using Step = std::function<std::optional<Response>(store::Db&)>;
  net::awaitable<std::optional<Response>> run_step(WorkerPool& pool, Step step);
  net::awaitable<Response> wait_for_deferred(const Route& route, Request request);
  net::awaitable<bool> write(Response response, bool head, bool keep_alive, unsigned version);
  net::awaitable<bool> write_file(Response& response, bool head, bool keep_alive, unsigned version);

  Server& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::atomic<bool> idle_{true};
};

}  // namespace verbix::backend
