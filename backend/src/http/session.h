// One HTTP/1.1 connection: read a request, answer it, repeat while kept alive.
// Asynchronous in the do_x/on_x style; one request in flight per connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "http/dispatch.h"

namespace verbix::backend {

struct Limits {
  // Bouquet photos travel as data URLs inside JSON, so bodies can be large.
  std::size_t body_bytes = 32 * 1024 * 1024;
  std::uint32_t header_bytes = 16 * 1024;
  std::chrono::seconds header_timeout{30};  // also the idle time of a kept-alive connection
  std::chrono::seconds body_timeout{120};
  std::chrono::seconds write_timeout{600};  // installers can be large
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(boost::asio::ip::tcp::socket&& socket, const Site& site, const Limits& limits);
  void run();

 private:
  using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;

  void do_read();
  void on_read_header(boost::beast::error_code ec, std::size_t bytes);
  void on_continue(boost::beast::error_code ec, std::size_t bytes);
  void do_read_body();
  void on_read(boost::beast::error_code ec, std::size_t bytes);
  void answer(Response response, bool head, bool keep_alive);
  void answer_error(const boost::beast::error_code& ec);
  template <class Message>
  void send(Message&& message);
  void on_write(bool close, boost::beast::error_code ec, std::size_t bytes);
  void do_close();

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  const Site& site_;
  Limits limits_;
  std::optional<Parser> parser_;
  std::shared_ptr<void> pending_;  // the response being written
};

}  // namespace verbix::backend
