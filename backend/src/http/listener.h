// Accepts connections and starts a session for each.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "http/session.h"

namespace verbix::backend {

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  // Binds and listens; a failure here stops start-up with the reason.
  static std::expected<std::shared_ptr<Listener>, std::string> open(
      boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& endpoint, const Site& site,
      const Limits& limits);

  Listener(boost::asio::io_context& io, const Site& site, const Limits& limits);
  boost::asio::ip::tcp::endpoint local_endpoint() const;
  void run();
  void stop();

 private:
  void do_accept();
  void on_accept(boost::beast::error_code ec, boost::asio::ip::tcp::socket socket);

  boost::asio::io_context& io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_timer_;
  const Site& site_;
  Limits limits_;
};

}  // namespace verbix::backend
