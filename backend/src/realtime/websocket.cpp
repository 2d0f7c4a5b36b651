#include "realtime/websocket.h"

#include <boost/beast/websocket.hpp>
#include <deque>

#include "http/cors.h"
#include "http/responses.h"
#include "http/url.h"
#include "realtime/channel.h"
#include "realtime/engine_request.h"

namespace verbix::backend::realtime {
namespace {

namespace websocket = beast::websocket;
using namespace std::chrono_literals;

std::string_view view(beast::string_view text) {
  return {text.data(), text.size()};
}

// Sends are posted to the stream's strand and written one after another; a
// close lets the write under way finish and drops what had not started (the
// client catches up from its cursor after reconnecting). A client that stops
// reading while packets keep coming is dropped once `max_waiting` of them wait,
// as a polling session is, instead of the queue growing without end.
class WebSocket final : public WebSocketLink, public std::enable_shared_from_this<WebSocket> {
 public:
  WebSocket(beast::tcp_stream stream, const EngineSettings& settings)
      : ws_(std::move(stream)), max_waiting_(settings.max_waiting) {
    auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
    timeouts.handshake_timeout = 10s;
    // Engine.IO pings keep a live client talking; silence this long is a dead one.
    timeouts.idle_timeout = settings.ping_interval + settings.ping_timeout + 5s;
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    ws_.read_message_max(settings.max_payload);
    ws_.text(true);  // the client reads binary frames as data, not packets
  }

  net::any_io_executor executor() { return ws_.get_executor(); }

  net::awaitable<bool> accept(const http::request<http::string_body>& request) {
    beast::error_code ec;
    co_await ws_.async_accept(request, net::redirect_error(net::use_awaitable, ec));
    co_return !ec;
  }

  net::awaitable<void> read_loop(std::shared_ptr<EngineSession> session) {
    auto self = shared_from_this();
    beast::flat_buffer buffer;
    while (true) {
      beast::error_code ec;
      buffer.clear();
      co_await ws_.async_read(buffer, net::redirect_error(net::use_awaitable, ec));
      if (ec) break;
      if (!ws_.got_text()) {
        close();
        break;
      }
      auto data = buffer.cdata();
      session->on_websocket_packet(self, {static_cast<const char*>(data.data()), data.size()});
    }
    session->on_websocket_closed(self);
  }

  void send(Encoded packet) override {
    net::post(ws_.get_executor(),
              [self = shared_from_this(), packet = std::move(packet)]() mutable {
                if (self->closing_) return;
                if (self->outbox_.size() >= self->max_waiting_) return self->drop();
                self->outbox_.push_back(std::move(packet));
                if (self->outbox_.size() == 1) self->write_next();
              });
  }

  void close() override {
    net::post(ws_.get_executor(), [self = shared_from_this()] {
      if (self->closing_) return;
      self->closing_ = true;
      if (self->outbox_.size() > 1) self->outbox_.resize(1);
      if (self->outbox_.empty()) self->shut();
    });
  }

 private:
  void write_next() {
    ws_.async_write(net::buffer(*outbox_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                      self->outbox_.pop_front();
                      if (ec) {
                        self->closing_ = true;
                        self->outbox_.clear();
                        beast::get_lowest_layer(self->ws_).close();  // ends the read too
                        return;
                      }
                      if (!self->outbox_.empty()) {
                        self->write_next();
                      } else if (self->closing_) {
                        self->shut();
                      }
                    });
  }

  // Ends the connection at once; the write under way fails and the read loop ends.
  void drop() {
    closing_ = true;
    if (outbox_.size() > 1) outbox_.resize(1);  // the first one is being written
    beast::get_lowest_layer(ws_).close();
  }

  void shut() {
    ws_.async_close(websocket::close_code::normal,
                    [self = shared_from_this()](beast::error_code) {});
  }

  websocket::stream<beast::tcp_stream> ws_;
  const std::size_t max_waiting_;
  std::deque<Encoded> outbox_;
  bool closing_ = false;
};

// A refused upgrade gets a plain HTTP answer; the page sees only "websocket error".
void refuse(Upgrade&& upgrade, const Response& answer) {
  auto stream = std::make_shared<beast::tcp_stream>(std::move(upgrade.stream));
  auto message = std::make_shared<http::response<http::string_body>>(
      static_cast<http::status>(answer.status), upgrade.request.version());
  for (const auto& [name, value] : answer.headers) message->set(name, value);
  message->body() = answer.body;
  message->keep_alive(false);
  message->prepare_payload();
  stream->expires_after(10s);
  http::async_write(*stream, *message, [stream, message](beast::error_code, std::size_t) {
    beast::error_code ignored;
    stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream->close();
  });
}

}  // namespace

void accept_websocket(Channel& channel, Upgrade&& upgrade) {
  SplitTarget target = split_target(view(upgrade.request.target()));
  json query = json::object();
  for (auto& [name, value] : parse_query(target.query)) query[name] = value;
  auto engine_request = read_engine_request(query, "websocket");
  if (!engine_request) return refuse(std::move(upgrade), protocol_error(engine_request.error()));

  // No CORS for WebSockets: a browser sends its page's Origin and leaves the check to us.
  std::string_view origin = view(upgrade.request[http::field::origin]);
  if (!origin.empty() && !origin_allowed(origin)) {
    return refuse(std::move(upgrade), protocol_error(ProtocolError::kForbidden));
  }
  const std::optional<std::string> sid = engine_request->sid;
  if (sid && !channel.find(*sid)) {
    return refuse(std::move(upgrade), protocol_error(ProtocolError::kUnknownSession));
  }

  auto socket = std::make_shared<WebSocket>(std::move(upgrade.stream), channel.settings());
  net::co_spawn(
      socket->executor(),
      [socket, request = std::move(upgrade.request), sid,
       channel = channel.shared_from_this()]() -> net::awaitable<void> {
        if (!co_await socket->accept(request)) co_return;
        std::shared_ptr<EngineSession> session;
        if (sid) {
          session = channel->find(*sid);
          if (!session || !session->attach_probe(socket)) session = nullptr;
        } else if ((session = channel->open(socket))) {
          socket->send(std::make_shared<const std::string>(channel->open_packet(*session, false)));
        }
        if (!session) {
          socket->close();
          co_return;
        }
        co_await socket->read_loop(session);
      },
      net::detached);
}

}  // namespace verbix::backend::realtime
