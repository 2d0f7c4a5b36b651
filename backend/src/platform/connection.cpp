/*
 * Serves one client socket as a coroutine that reads a request, answers it and repeats while the
 * connection may be kept. serve_one reads the head first, matches the route, and reads a body
 * after the size and session checks pass. answer then picks where the work runs: on this
 * coroutine, on a worker pool, or with a deferred handler. Results from other threads are posted
 * back to the stream's executor, so the coroutine alone resumes there and writes. A request that
 * is refused with its body unread closes the connection, and an upgrade gives the stream away.
 */
#include "platform/connection.h"

#include <atomic>
#include <limits>
#include <string>

#include "common/text.h"
#include "http/responses.h"
#include "http/upgrade.h"
#include "http/url.h"
#include "log.h"
#include "platform/server.h"

namespace verbix::backend {
namespace {

constexpr std::uint32_t kHeaderLimit = 16 * 1024;

// Shared by all connections; the atomic increment keeps the request ids distinct across threads.
std::atomic<std::uint64_t> request_counter{0};

// Closed, reset and timed-out connections are the normal end of a session.
bool harmless(const beast::error_code& ec) {
  return ec == net::error::operation_aborted || ec == http::error::end_of_stream ||
         ec == net::error::eof || ec == net::error::connection_reset ||
         ec == net::error::broken_pipe || ec == beast::error::timeout ||
         ec == net::error::not_connected || ec == http::error::partial_message ||
         ec == net::error::bad_descriptor;
}

// Copies nothing, so the result is valid as long as the header it points into.
std::string_view view(beast::string_view text) {
  return {text.data(), text.size()};
}

Request to_request(const http::request_header<>& header) {
  Request request;
  request.method = std::string(view(header.method_string()));
  SplitTarget target = split_target(view(header.target()));
  request.path = std::string(target.path);
  // A name that comes twice keeps the later value.
  for (auto& [name, value] : parse_query(target.query)) request.query[name] = value;
  for (const auto& field : header) {
    std::string name = ascii_lower(view(field.name_string()));
    std::string value(view(field.value()));
    // Repeated headers are joined: values "a" and "b" under one name become "a, b". Names are
    // lower-cased first, so different spellings meet here.
    auto [it, inserted] = request.headers.emplace(name, value);
    if (!inserted) it->second += ", " + value;
  }
  request.request_id = "r" + std::to_string(++request_counter);
  return request;
}

template <class Body>
void copy_headers(const Response& response, http::response<Body>& message) {
  // set() replaces a field of the same name. Callers set the length and keep-alive afterwards, so
  // theirs win over the handler's.
  for (const auto& [name, value] : response.headers) message.set(name, value);
}

bool is_websocket_upgrade(const http::request_header<>& header) {
  return iequals_ascii(view(header[http::field::upgrade]), "websocket") &&
         header.method() == http::verb::get;
}

}  // namespace

Connection::Connection(Server& server, tcp::socket socket)
    : server_(server), stream_(std::move(socket)) {}

// The object must already be owned by a shared_ptr. The captured self keeps it alive until run()
// ends.
void Connection::start() {
  beast::error_code ec;
  // Realtime acks and small answers must not wait for Nagle.
  stream_.socket().set_option(tcp::no_delay(true), ec);
  net::co_spawn(
      stream_.get_executor(),
      [self = shared_from_this()]() -> net::awaitable<void> { co_await self->run(); },
      net::detached);
}

// Posted to the stream's executor because the caller may be on another thread while the coroutine
// uses the socket. A pending read or write then ends with an error.
void Connection::close() {
  net::post(stream_.get_executor(), [self = shared_from_this()] {
    beast::error_code ec;
    self->stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    self->stream_.close();
  });
}

net::awaitable<void> Connection::run() {
  while (true) {
    Next next = co_await serve_one();
    // The stream has been moved out, so it must not be touched again, not even to close it.
    if (next == Next::kHandedOver) co_return;
    if (next == Next::kClose || server_.stopping()) break;
  }
  // Ends the sending side first, after the last answer; the error is ignored because the peer may
  // already be gone.
  beast::error_code ec;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  stream_.close();
}

net::awaitable<Connection::Next> Connection::serve_one() {
  const auto& options = server_.options();
  const auto started = std::chrono::steady_clock::now();
  beast::error_code ec;
  // Makes each operation store its failure in ec instead of throwing, so ec has to be tested after
  // each one.
  auto on_error = net::redirect_error(net::use_awaitable, ec);

  // The head must arrive within the idle time; the whole request within the
  // route's deadline, counted from the same start.
  idle_ = true;
  // run() tests this after a request; here it also covers a connection that starts while the
  // server is stopping.
  if (server_.stopping()) co_return Next::kClose;
  // A parser handles one message, so each request gets a new one. buffer_ outlives it and keeps
  // bytes already read past this head.
  auto parser = std::make_unique<http::request_parser<http::string_body>>();
  parser->header_limit(kHeaderLimit);
  // The route decides how much body it takes, once the head has named the route.
  // (Boost 1.74 compares a length against an empty limit as "over", so no none here.)
  parser->body_limit(std::numeric_limits<std::uint64_t>::max());
  stream_.expires_after(options.idle_timeout);
  co_await http::async_read_header(stream_, buffer_, *parser, on_error);
  idle_ = false;
  if (ec) {
    if (ec == http::error::header_limit) {
      // The head did not parse, so the client's version is unknown and the answer goes out as
      // HTTP/1.1.
      co_await write(json_error(431, "Слишком большие заголовки запроса", "HEADERS_TOO_LARGE"),
                     false, false, 11);
    } else if (!harmless(ec)) {
      // Harmless errors get no answer: the peer has left or timed out.
      co_await write(json_error(400, "Некорректный HTTP-запрос", "BAD_REQUEST"), false, false, 11);
    }
    co_return Next::kClose;
  }

  auto& head = parser->get();
  const unsigned version = head.version();
  const bool head_only = head.method() == http::verb::head;
  Request request = to_request(head);
  // Fails when the peer has already disconnected; the address is then left unset and the request
  // goes on.
  if (auto peer = stream_.socket().remote_endpoint(ec); !ec) {
    request.remote_address = peer.address().to_string();
  }
  ec = {};
  // Captures locals by reference, so it must be awaited within this function, as each use below
  // does.
  auto refuse = [&](Response response) -> net::awaitable<Next> {
    // The body was not read, so the connection cannot carry another request.
    finish(request, response);
    co_await write(std::move(response), head_only, false, version);
    co_return Next::kClose;
  };

  std::string_view coding = view(head[http::field::transfer_encoding]);
  // Anything but plain chunked is refused, "gzip, chunked" included.
  if (!coding.empty() && !iequals_ascii(trim(coding), "chunked")) {
    co_return co_await refuse(
        json_error(400, "Неподдерживаемое кодирование тела запроса", "BAD_TRANSFER_ENCODING"));
  }
  // "Content-Length: 0" is no body. A chunked request counts as having one, since its size is not
  // known yet.
  const bool has_body = parser->chunked() || parser->content_length().value_or(0) > 0;

  // Which route, and so how much body (if any) this request may bring.
  Router::Match match;
  if (request.method != "OPTIONS" && is_routed_path(request.path)) {
    match = server_.platform().router->match(request.method, request.path);
  }
  const Route* route = match.outcome == Router::Outcome::kFound ? match.route : nullptr;
  // GET and HEAD take no body, even on a known route.
  const bool takes_body =
      route != nullptr && head.method() != http::verb::get && head.method() != http::verb::head;

  if (route != nullptr && route->upgrade && is_websocket_upgrade(head)) {
    // The idle timer set for the head would otherwise cut the upgraded connection.
    stream_.expires_never();
    // buffer_ goes along because it may already hold bytes the client sent after the head.
    route->upgrade(Upgrade{parser->release(), std::move(stream_), std::move(buffer_)});
    co_return Next::kHandedOver;
  }

  if (has_body && !takes_body) {
    if (route != nullptr) {
      co_return co_await refuse(
          json_error(413, "Этот запрос не принимает тело", "PAYLOAD_TOO_LARGE"));
    }
    Response response = answer_unrouted(server_.platform(), request, match);
    co_return co_await refuse(std::move(response));
  }

  // No body is pending here, so the connection can be kept after the answer, unlike in the branch
  // above.
  if (route == nullptr) {
    Response response = answer_unrouted(server_.platform(), request, match);
    finish(request, response);
    bool keep = head.keep_alive();
    bool written = co_await write(std::move(response), head_only, keep, version);
    co_return written&& keep ? Next::kKeepAlive : Next::kClose;
  }

  if (has_body) {
    const std::size_t limit = route->rules.body_limit;
    // A declared length is refused before any body byte is read. A chunked body declares none and
    // is stopped by the parser's limit further down.
    if (parser->content_length() && *parser->content_length() > limit) {
      co_return co_await refuse(json_error(413, "Слишком большой запрос", "PAYLOAD_TOO_LARGE"));
    }
    // Only a signed-in till may make the server hold a body: a missing token is
    // refused at once, a present one is looked up (on a reader) before reading on.
    if (route->rules.auth == Auth::kSession) {
      // Costs no worker: a request without a token does not reach the reader pool.
      if (!bearer_token(request.header("authorization"))) {
        co_return co_await refuse(json_response(ApiError::session_required().body(), 401));
      }
      const Platform& platform = server_.platform();
      // The job refers to locals of this coroutine, which stay alive because it is suspended until
      // the result is posted. An empty result means the session was accepted.
      auto refusal = co_await run_step(server_.readers(), [&](store::Db& db) {
        return refuse_without_session(platform, *route, request, db);
      });
      if (refusal) co_return co_await refuse(std::move(*refusal));
    }
    // The larger of the two times counts from the start of the wait for the head. With a deadline
    // of 10 s, an idle time of 30 s and a head that took 5 s, the body has 25 s left.
    stream_.expires_at(started + std::max<std::chrono::steady_clock::duration>(
                                     route->rules.deadline, options.idle_timeout));
    // Such a client holds its body back until told to go on. Sent after the checks, so a refused
    // client gets the final answer instead.
    if (iequals_ascii(view(head[http::field::expect]), "100-continue")) {
      http::response<http::empty_body> interim{http::status::continue_, version};
      co_await http::async_write(stream_, interim, on_error);
      if (ec) co_return Next::kClose;
    }
    // Replaces the unlimited setting from above and must be set before the body is read.
    parser->body_limit(limit);
    co_await http::async_read(stream_, buffer_, *parser, on_error);
    if (ec == http::error::body_limit) {
      co_return co_await refuse(json_error(413, "Слишком большой запрос", "PAYLOAD_TOO_LARGE"));
    }
    // Part of the body may be missing, so the connection is closed without an answer.
    if (ec) {
      if (!harmless(ec)) log_warning("http body: " + ec.message());
      co_return Next::kClose;
    }
    request.body = std::move(parser->get().body());
  }
  const bool keep_alive = parser->get().keep_alive();
  // Frees the parser before the handler runs. `head` points into it and is invalid from here on;
  // version, head_only and keep_alive were copied out earlier.
  parser.reset();

  request.params = std::move(match.params);
  Response response = co_await answer(*route, request);
  finish(request, response);
  bool written = co_await write(std::move(response), head_only, keep_alive, version);
  co_return written&& keep_alive ? Next::kKeepAlive : Next::kClose;
}

// Chooses by route: a deferred handler first, then inline work with no store, then the store. A
// precheck runs before the store work and can end the request with its own response.
net::awaitable<Response> Connection::answer(const Route& route, Request& request) {
  // A copy: the answer's CORS headers come from this request once the handler has its own.
  if (route.deferred) co_return co_await wait_for_deferred(route, request);
  if (Router::work_of(route) == Work::kInline) {
    co_return execute(server_.platform(), route, request, nullptr);
  }
  // Runs on the hashers pool, so a request it refuses does not take up the store pools used by
  // run_on_store.
  if (route.rules.precheck) {
    const Platform& platform = server_.platform();
    auto refusal = co_await run_step(server_.hashers(), [&](store::Db& db) {
      return run_precheck(platform, route, request, db);
    });
    if (refusal) co_return std::move(*refusal);
  }
  co_return co_await run_on_store(route, request);
}

// Lets the coroutine wait for a pool job: it suspends, the step runs on a worker with that
// worker's store connection, and the step's result becomes the value of the co_await.
net::awaitable<std::optional<Response>> Connection::run_step(WorkerPool& pool, Step step) {
  co_return co_await net::async_initiate<decltype(net::use_awaitable),
                                         void(std::optional<Response>)>(
      [&](auto handler) {
        // The completion handler can only be moved; the shared_ptr lets deliver be copied into the
        // job and still be used below.
        auto done = std::make_shared<decltype(handler)>(std::move(handler));
        auto executor = net::get_associated_executor(*done, stream_.get_executor());
        auto deliver = [done, executor](std::optional<Response> response) {
          // Posting resumes the coroutine on its own executor and not on the worker's thread.
          net::post(executor, [done, response = std::move(response)]() mutable {
            (*done)(std::move(response));
          });
        };
        bool queued =
            pool.submit([step = std::move(step), deliver](store::Db& db) { deliver(step(db)); });
        // A job that was not queued will not call deliver, so it is called here. The handler must
        // be completed exactly once, or the coroutine would stay suspended.
        if (!queued) deliver(json_response(ApiError::busy().body(), 503));
      },
      net::use_awaitable);
}

// Works like run_step, but always yields a response. The job holds the route and request by
// pointer or reference, so the caller must keep both alive until the answer arrives; serve_one
// does, as it is suspended meanwhile.
net::awaitable<Response> Connection::run_on_store(const Route& route, const Request& request) {
  const Platform& platform = server_.platform();
  const bool write = Router::work_of(route) == Work::kWrite;
  co_return co_await net::async_initiate<decltype(net::use_awaitable), void(Response)>(
      [&](auto handler) {
        auto done = std::make_shared<decltype(handler)>(std::move(handler));
        auto executor = net::get_associated_executor(*done, stream_.get_executor());
        auto deliver = [done, executor](Response response) {
          net::post(executor, [done, response = std::move(response)]() mutable {
            (*done)(std::move(response));
          });
        };
        // Writes are handed to the writer as a WriteJob along with deliver; reads call execute
        // directly on a reader.
        bool queued =
            write ? server_.writer().submit(WriteJob{&route, &request, deliver})
                  : server_.readers().submit([&platform, &route, &request, deliver](store::Db& db) {
                      deliver(execute(platform, route, request, &db));
                    });
        if (!queued) deliver(json_response(ApiError::busy().body(), 503));
      },
      net::use_awaitable);
}

// Takes the request by value because the handler receives it by move and may answer later. The
// coroutine stays suspended until the responder is called.
net::awaitable<Response> Connection::wait_for_deferred(const Route& route, Request request) {
  co_return co_await net::async_initiate<decltype(net::use_awaitable), void(Response)>(
      [&](auto handler) {
        auto done = std::make_shared<decltype(handler)>(std::move(handler));
        auto executor = net::get_associated_executor(*done, stream_.get_executor());
        Responder responder([done, executor](Response response) {
          net::post(executor, [done, response = std::move(response)]() mutable {
            (*done)(std::move(response));
          });
        });
        route.deferred(std::move(request), std::move(responder));
      },
      net::use_awaitable);
}

// Returns whether the whole response was sent. On false serve_one closes the connection, whatever
// keep_alive said.
net::awaitable<bool> Connection::write(Response response, bool head, bool keep_alive,
                                       unsigned version) {
  if (response.file) co_return co_await write_file(response, head, keep_alive, version);
  beast::error_code ec;
  http::response<http::string_body> message{static_cast<http::status>(response.status), version};
  copy_headers(response, message);
  message.keep_alive(keep_alive);
  // 204 and 304 carry neither a body nor a length.
  if (response.status != 204 && response.status != 304) {
    // A HEAD answer states the length the body would have had, but sends none.
    if (head) {
      message.content_length(response.body.size());
    } else {
      message.body() = std::move(response.body);
      // Derives Content-Length from the body, so it must follow the move above.
      message.prepare_payload();
    }
  }
  // Replaces the deadline used for reading, so a slow handler does not shorten the time for
  // sending.
  stream_.expires_after(server_.options().write_timeout);
  co_await http::async_write(stream_, message, net::redirect_error(net::use_awaitable, ec));
  if (ec && !harmless(ec)) log_warning("http write: " + ec.message());
  co_return !ec;
}

// Files (installers) go out chunk by chunk, each within the write timeout, so
// a slow link is fine and a reader that stops is dropped.
net::awaitable<bool> Connection::write_file(Response& response, bool head, bool keep_alive,
                                            unsigned version) {
  beast::error_code ec;
  http::file_body::value_type body;
  // On failure the reason is logged and the client gets not_found() in place of the file.
  body.open(response.file->c_str(), beast::file_mode::scan, ec);
  if (ec) {
    log_warning("cannot open " + response.file->string() + ": " + ec.message());
    co_return co_await write(not_found(), head, keep_alive, version);
  }
  // Read now because the body is moved into the message below.
  const std::uint64_t size = body.size();
  if (head) {
    http::response<http::empty_body> message{static_cast<http::status>(response.status), version};
    copy_headers(response, message);
    message.content_length(size);
    message.keep_alive(keep_alive);
    stream_.expires_after(server_.options().write_timeout);
    co_await http::async_write(stream_, message, net::redirect_error(net::use_awaitable, ec));
    co_return !ec;
  }
  // An open file body can be moved but not copied, hence the piecewise construction.
  http::response<http::file_body> message{
      std::piecewise_construct, std::make_tuple(std::move(body)),
      std::make_tuple(static_cast<http::status>(response.status), version)};
  copy_headers(response, message);
  message.content_length(size);
  message.keep_alive(keep_alive);
  http::response_serializer<http::file_body> serializer{message};
  while (!serializer.is_done()) {
    // Restarted for every piece: with a 30 s timeout a ten-minute download succeeds as long as
    // each piece goes out within 30 s.
    stream_.expires_after(server_.options().write_timeout);
    co_await http::async_write_some(stream_, serializer,
                                    net::redirect_error(net::use_awaitable, ec));
    if (ec) {
      if (!harmless(ec)) log_warning("http write: " + ec.message());
      // The client was promised the full length, so after a partial file the connection cannot
      // carry another answer.
      co_return false;
    }
  }
  co_return true;
}

}  // namespace verbix::backend
