/*
 * Drives one connection as a chain of asynchronous steps: read the header, confirm "100-continue"
 * if asked, read the body, dispatch, write, then read again or close. Each handler holds a shared
 * pointer to the session, which keeps it alive while an operation is pending. The next read starts
 * only after the write has finished, so parser_, buffer_ and pending_ serve one request at a time.
 * Read errors go through answer_error(), which either sends a last answer or closes.
 */
#include "http/session.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>
#include <cctype>
#include <string>

#include "common/text.h"
#include "http/cors.h"
#include "http/responses.h"
#include "http/url.h"
#include "log.h"

namespace verbix::backend {
namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// Closed, reset and timed-out connections are the normal end of a session.
bool harmless(const beast::error_code& ec) {
  return ec == net::error::operation_aborted || ec == http::error::end_of_stream ||
         ec == net::error::eof || ec == net::error::connection_reset ||
         ec == net::error::broken_pipe || ec == beast::error::timeout ||
         ec == net::error::not_connected || ec == http::error::partial_message;
}

std::string_view view(beast::string_view text) {
  return {text.data(), text.size()};
}

// The path stays percent-encoded here; the router and the static files decode it themselves. The
// body is not copied, so on_read() moves it in afterwards.
Request to_request(const http::request_header<>& header) {
  Request request;
  request.method = std::string(view(header.method_string()));
  SplitTarget target = split_target(view(header.target()));
  request.path = std::string(target.path);
  request.query = parse_query(target.query);
  for (const auto& field : header) {
    std::string name = ascii_lower(view(field.name_string()));
    std::string value(view(field.value()));
    // Names are lowercased, so "Accept" and "accept" share one entry. Repeated headers are joined
    // in order of arrival: "a" then "b" becomes "a, b".
    auto [it, inserted] = request.headers.emplace(name, value);
    if (!inserted) it->second += ", " + value;
  }
  return request;
}

template <class Body>
void copy_headers(const Response& response, http::response<Body>& message) {
  // set() replaces a field of the same name. Callers copy first and set the length afterwards, so
  // the computed length wins.
  for (const auto& [name, value] : response.headers) message.set(name, value);
}

}  // namespace

Session::Session(net::ip::tcp::socket&& socket, const Site& site, const Limits& limits)
    : stream_(std::move(socket)), site_(site), limits_(limits) {}

// Must be called on a session already owned by a shared_ptr, as shared_from_this() needs one; that
// is why reading does not start in the constructor.
void Session::run() {
  net::dispatch(stream_.get_executor(),
                beast::bind_front_handler(&Session::do_read, shared_from_this()));
}

void Session::do_read() {
  // A parser handles a single message, so each request gets a new one. buffer_ is kept, because it
  // may already hold the start of the next request.
  parser_.emplace();
  parser_->body_limit(limits_.body_bytes);
  parser_->header_limit(limits_.header_bytes);
  stream_.expires_after(limits_.header_timeout);
  http::async_read_header(stream_, buffer_, *parser_,
                          beast::bind_front_handler(&Session::on_read_header, shared_from_this()));
}

void Session::on_read_header(beast::error_code ec, std::size_t) {
  if (ec) return answer_error(ec);
  const auto& header = parser_->get();
  if (beast::iequals(header[http::field::expect], "100-continue")) {
    // Clients that ask first (libcurl does for large bodies) would otherwise wait.
    auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_,
                                                                      header.version());
    // async_write only refers to the message, so pending_ must own it until the write ends.
    pending_ = interim;
    http::async_write(stream_, *interim,
                      beast::bind_front_handler(&Session::on_continue, shared_from_this()));
    return;
  }
  do_read_body();
}

void Session::on_continue(beast::error_code ec, std::size_t) {
  if (ec) return answer_error(ec);
  do_read_body();
}

void Session::do_read_body() {
  // Replaces the header deadline, so a slow upload gets its own time budget.
  stream_.expires_after(limits_.body_timeout);
  http::async_read(stream_, buffer_, *parser_,
                   beast::bind_front_handler(&Session::on_read, shared_from_this()));
}

void Session::on_read(beast::error_code ec, std::size_t) {
  if (ec) return answer_error(ec);
  http::request<http::string_body> message = parser_->release();
  // Both flags are read before the message is taken apart, because answer() needs them after the
  // request has been converted.
  bool head = message.method() == http::verb::head;
  bool keep_alive = message.keep_alive();
  Request request = to_request(message);
  request.body = std::move(message.body());
  answer(dispatch(site_, request), head, keep_alive);
}

// A request that could not be read whole gets an answer when one still makes
// sense (too large, malformed); otherwise the connection just ends.
void Session::answer_error(const beast::error_code& ec) {
  // The two limit errors belong to the same category as the malformed-request errors below, so
  // they must be tested first to get their own status. None of these answers keeps the connection
  // alive: the rest of the request is unread, and its bytes would be taken for a new one.
  if (ec == http::error::body_limit) {
    Response response = json_error(413, "Слишком большой запрос", "PAYLOAD_TOO_LARGE");
    // The headers did arrive: a page on another origin must be able to read the refusal.
    apply_cors(to_request(parser_->get().base()), response);
    return answer(std::move(response), false, false);
  }
  if (ec == http::error::header_limit) {
    return answer(json_error(431, "Слишком большие заголовки запроса", "HEADERS_TOO_LARGE"), false,
                  false);
  }
  // bad_target is only a way to name the HTTP parser's error category. That category also holds
  // end_of_stream and partial_message, which harmless() filters out.
  if (ec.category() == http::make_error_code(http::error::bad_target).category() && !harmless(ec)) {
    return answer(json_error(400, "Некорректный HTTP-запрос", "BAD_REQUEST"), false, false);
  }
  if (!harmless(ec)) log_warning("http session: " + ec.message());
  do_close();
}

void Session::answer(Response response, bool head, bool keep_alive) {
  if (response.file) {
    beast::error_code ec;
    http::file_body::value_type body;
    body.open(response.file->c_str(), beast::file_mode::scan, ec);
    if (ec) {
      log_warning("cannot open " + response.file->string() + ": " + ec.message());
      // The file can vanish between lookup and opening; the client then gets the ordinary
      // not-found answer.
      return answer(not_found(), head, keep_alive);
    }
    // Read now, since the body is moved into the message further down.
    std::uint64_t size = body.size();
    // HEAD gets the headers and the length GET would give, but the file's contents are not sent.
    if (head) {
      http::response<http::empty_body> message{static_cast<http::status>(response.status), 11};
      copy_headers(response, message);
      message.content_length(size);
      message.keep_alive(keep_alive);
      return send(std::move(message));
    }
    http::response<http::file_body> message{
        std::piecewise_construct, std::make_tuple(std::move(body)),
        std::make_tuple(static_cast<http::status>(response.status), 11)};
    copy_headers(response, message);
    message.content_length(size);
    message.keep_alive(keep_alive);
    return send(std::move(message));
  }

  http::response<http::string_body> message{static_cast<http::status>(response.status), 11};
  copy_headers(response, message);
  message.keep_alive(keep_alive);
  // 204 and 304 carry neither a body nor a length.
  if (response.status != 204 && response.status != 304) {
    if (head) {
      // The length is set though no body follows. Without it need_eof() would be true and the
      // connection would close after each such HEAD.
      message.content_length(response.body.size());
    } else {
      message.body() = std::move(response.body);
      message.prepare_payload();
    }
  }
  send(std::move(message));
}

template <class Message>
void Session::send(Message&& message) {
  // The message moves to the heap because this function returns before the write is done; pending_
  // owns it until on_write().
  auto shared = std::make_shared<std::decay_t<Message>>(std::forward<Message>(message));
  pending_ = shared;
  // True when keep-alive is off or when only closing the connection can mark the end of the body.
  bool close = shared->need_eof();
  stream_.expires_after(limits_.write_timeout);
  http::async_write(stream_, *shared,
                    beast::bind_front_handler(&Session::on_write, shared_from_this(), close));
}

void Session::on_write(bool close, beast::error_code ec, std::size_t) {
  // The write is over, whether it failed or not, so the message and any open file in it can go.
  pending_.reset();
  if (ec) {
    if (!harmless(ec)) log_warning("http write: " + ec.message());
    return do_close();
  }
  if (close) return do_close();
  do_read();
}

void Session::do_close() {
  beast::error_code ec;
  // Closes the sending side, so the client sees the end of the stream. An error is ignored, as the
  // connection may already be gone.
  stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ec);
  // Nothing more to do: the last handler releases the session.
}

}  // namespace verbix::backend
