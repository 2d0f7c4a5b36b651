#include "support/http_client.h"

#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <stdexcept>

#include "common/text.h"

namespace verbix::backend::test {
namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

const std::string& HttpReply::header(const std::string& name) const {
  // Static because the method returns a reference: a local string would be gone by the time the
  // caller reads it.
  static const std::string empty;
  auto it = headers.find(name);
  return it == headers.end() ? empty : it->second;
}

std::string exchange_raw(std::uint16_t port, const std::string& bytes,
                         std::chrono::seconds timeout) {
  net::io_context io;
  beast::tcp_stream stream(io);
  std::string received;
  beast::error_code failure;
  auto sink = net::dynamic_buffer(received);
  // The deadline is set once, so connecting, writing and reading share one budget rather than
  // getting a full timeout each.
  stream.expires_after(timeout);
  stream.async_connect(
      net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port), [&](beast::error_code ec) {
        if (ec) {
          failure = ec;
          return;
        }
        net::async_write(stream, net::buffer(bytes), [&](beast::error_code ec, std::size_t) {
          if (ec) {
            failure = ec;
            return;
          }
          net::async_read(stream, sink, [&](beast::error_code ec, std::size_t) {
            // The read has no length to stop at, so end of file is its normal finish. A reset also
            // counts as the end, which keeps the bytes that arrived before it.
            if (ec && ec != net::error::eof && ec != net::error::connection_reset) failure = ec;
          });
        });
      });
  // Returns once no handler is pending, so the locals the handlers capture by reference are still
  // alive whenever one runs.
  io.run();
  if (failure) throw std::runtime_error("raw exchange: " + failure.message());
  return received;
}

HttpReply http_request(std::uint16_t port, const std::string& method, const std::string& target,
                       std::map<std::string, std::string> headers, const std::string& body,
                       std::chrono::seconds timeout) {
  net::io_context io;
  beast::tcp_stream stream(io);
  http::request<http::string_body> message{http::string_to_verb(method), target, 11};
  message.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  // set() replaces a field of the same name, so a caller's own Host header wins over the one
  // above.
  for (const auto& [name, value] : headers) message.set(name, value);
  // A POST or PUT without a body still goes out with Content-Length: 0; other methods get payload
  // headers only when there is a body.
  if (!body.empty() || method == "POST" || method == "PUT") {
    message.body() = body;
    message.prepare_payload();
  }
  http::response_parser<http::string_body> parser;
  // A body above 64 MiB (67,108,864 bytes) fails the read, and the request throws.
  parser.body_limit(64 * 1024 * 1024);
  // An answer to HEAD may announce a length but brings no body; without the skip the parser would
  // wait for those bytes until the timeout.
  if (method == "HEAD") parser.skip(true);
  beast::flat_buffer buffer;
  beast::error_code failure;

  stream.expires_after(timeout);
  stream.async_connect(
      net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port), [&](beast::error_code ec) {
        if (ec) {
          failure = ec;
          return;
        }
        http::async_write(stream, message, [&](beast::error_code ec, std::size_t) {
          if (ec) {
            failure = ec;
            return;
          }
          http::async_read(stream, buffer, parser, [&](beast::error_code ec, std::size_t) {
            if (ec) failure = ec;
          });
        });
      });
  io.run();
  if (failure) throw std::runtime_error(method + " " + target + ": " + failure.message());

  HttpReply reply;
  auto response = parser.release();
  reply.status = static_cast<int>(response.result_int());
  for (const auto& field : response) {
    // Lower-cased names mean header() has to be asked in lower case. A field that occurs twice
    // keeps only its last value.
    reply.headers[ascii_lower(std::string(field.name_string()))] = std::string(field.value());
  }
  reply.body = std::move(response.body());
  return reply;
}

}  // namespace verbix::backend::test
