/*
 * Opens a listening socket and runs an accept loop. open() reports a start-up failure as text;
 * run() then starts the loop, in which each successful accept starts a session and asks for the
 * next connection. Pending handlers hold a shared pointer that keeps the listener alive. The site
 * and the io context are held by reference and must outlive it.
 */
#include "http/listener.h"

#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>

#include "log.h"

namespace verbix::backend {
namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;

std::expected<std::shared_ptr<Listener>, std::string> Listener::open(net::io_context& io,
                                                                     const tcp::endpoint& endpoint,
                                                                     const Site& site,
                                                                     const Limits& limits) {
  auto listener = std::make_shared<Listener>(io, site, limits);
  beast::error_code ec;
  // Captures ec by reference, so the text gives the error of the step that just failed.
  auto fail = [&](const char* step) {
    return std::unexpected(std::string(step) + " " + endpoint.address().to_string() + ":" +
                           std::to_string(endpoint.port()) + ": " + ec.message());
  };
  listener->acceptor_.open(endpoint.protocol(), ec);
  if (ec) return fail("cannot open");
  // Must come before bind to take effect; it lets a restarted server bind while old connections
  // linger on the port.
  listener->acceptor_.set_option(net::socket_base::reuse_address(true), ec);
  if (ec) return fail("cannot set options on");
  listener->acceptor_.bind(endpoint, ec);
  if (ec) return fail("cannot bind");
  listener->acceptor_.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return fail("cannot listen on");
  return listener;
}

Listener::Listener(net::io_context& io, const Site& site, const Limits& limits)
    : io_(io), acceptor_(net::make_strand(io)), retry_timer_(io), site_(site), limits_(limits) {}

tcp::endpoint Listener::local_endpoint() const {
  beast::error_code ec;
  // After binding to port 0, this gives the port the system chose.
  return acceptor_.local_endpoint(ec);
}

void Listener::run() {
  do_accept();
}

// Closing ends a pending accept with operation_aborted, and cancelling the timer ends a retry
// pause; neither handler then starts another accept.
void Listener::stop() {
  beast::error_code ec;
  acceptor_.close(ec);
  retry_timer_.cancel();
}

void Listener::do_accept() {
  // A fresh strand per connection keeps handlers on that socket's executor from overlapping,
  // without tying connections to each other.
  acceptor_.async_accept(net::make_strand(io_),
                         beast::bind_front_handler(&Listener::on_accept, shared_from_this()));
}

void Listener::on_accept(beast::error_code ec, tcp::socket socket) {
  if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
  if (ec) {
    // Out of descriptors and the like: this connection is lost; pause briefly
    // instead of spinning, then go on.
    log_warning("accept: " + ec.message());
    retry_timer_.expires_after(std::chrono::milliseconds(100));
    retry_timer_.async_wait([self = shared_from_this()](beast::error_code wait_ec) {
      if (!wait_ec && self->acceptor_.is_open()) self->do_accept();
    });
    return;
  }
  std::make_shared<Session>(std::move(socket), site_, limits_)->run();
  do_accept();
}

}  // namespace verbix::backend
