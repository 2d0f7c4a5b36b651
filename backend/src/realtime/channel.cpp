/*
 * Pushes stored events to tills over Socket.IO, by polling or WebSocket. Each session pairs an
 * engine with a Socket, kept in sockets_ under its sid from open until the engine closes. publish
 * sends events to the rooms, and a timer rechecks signed-in sessions. attach must run before a
 * session can open; close_all ends them from the server's stop hook. mutex_ guards the socket
 * table, the timer and the stopping flag, and callbacks hold the channel weakly so that none keeps
 * it alive.
 */
#include "realtime/channel.h"

#include <sodium.h>

#include <algorithm>
#include <map>

#include "log.h"
#include "platform/server.h"
#include "realtime/polling.h"
#include "realtime/socket.h"
#include "realtime/socketio_packet.h"
#include "realtime/websocket.h"
#include "store/sync_repository.h"

namespace verbix::backend::realtime {
namespace {

Encoded message(const sio::Packet& packet) {
  return eio::shared(eio::Type::kMessage, sio::encode(packet));
}

}  // namespace

std::shared_ptr<Channel> Channel::create(ChannelOptions options) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
  return std::shared_ptr<Channel>(new Channel(std::move(options)));
}

Channel::Channel(ChannelOptions options) : options_(std::move(options)) {}

Channel::~Channel() = default;

void Channel::add_routes(Router& router) {
  // Needs a shared_ptr owner: on a channel not made through create, weak_from_this is empty and
  // every route would do nothing.
  std::weak_ptr<Channel> weak = weak_from_this();
  auto get = [weak](Request request, Responder answer) {
    if (auto self = weak.lock()) answer_polling_get(*self, request, std::move(answer));
  };
  auto post = [weak](Request request, Responder answer) {
    if (auto self = weak.lock()) answer_polling_post(*self, request, std::move(answer));
  };
  auto upgrade = [weak](Upgrade&& taken) {
    if (auto self = weak.lock()) accept_websocket(*self, std::move(taken));
  };
  router.add_deferred("GET", "/socket.io/", get, upgrade);
  router.add_deferred("POST", "/socket.io/", post, {}, {.body_limit = options_.engine.max_payload});
}

void Channel::attach(Server& server, const store::Location& db_file) {
  auto reader = std::make_unique<store::Db>(db_file, store::Mode::kReader);
  std::weak_ptr<Channel> weak = weak_from_this();
  server.on_stop([weak] {
    if (auto self = weak.lock()) self->close_all();
  });
  std::lock_guard lock(mutex_);
  feed_reader_ = std::move(reader);
  server_ = &server;
  recheck_timer_ = std::make_unique<net::steady_timer>(server.io());
  schedule_recheck();
}

std::shared_ptr<EngineSession> Channel::open(std::shared_ptr<WebSocketLink> websocket) {
  std::lock_guard lock(mutex_);
  // Null before attach and once close_all has begun, so no session joins the table after it was
  // copied for closing.
  if (server_ == nullptr || stopping_) return nullptr;
  std::string sid = random_id();
  auto engine = std::make_shared<EngineSession>(sid, server_->io().get_executor(), options_.engine);
  auto socket = std::make_shared<Socket>(
      engine, rooms_,
      [weak = weak_from_this()](std::string token, auto done) {
        if (auto self = weak.lock()) self->sign_in(std::move(token), std::move(done));
      },
      server_->platform().clock ? server_->platform().clock : system_clock());
  // The socket is given the engine, so the engine's callbacks hold the socket weakly; strong
  // pointers both ways would be a cycle that is never freed.
  std::weak_ptr<Socket> weak_socket = socket;
  engine->start({.message =
                     [weak_socket](std::string_view text) {
                       if (auto socket = weak_socket.lock()) socket->on_message(text);
                     },
                 .closed =
                     [weak_socket, weak = weak_from_this(), sid] {
                       if (auto socket = weak_socket.lock()) socket->on_closed();
                       if (auto self = weak.lock()) self->forget(sid);
                     }},
                std::move(websocket));
  // The lock from the top is still held, so a forget on another thread waits until this entry
  // exists and then removes it.
  sockets_.emplace(sid, std::move(socket));
  return engine;
}

std::shared_ptr<EngineSession> Channel::find(const std::string& sid) const {
  std::lock_guard lock(mutex_);
  auto found = sockets_.find(sid);
  if (found == sockets_.end()) return nullptr;
  return found->second->engine().shared_from_this();
}

std::string Channel::open_packet(const EngineSession& session, bool can_upgrade) const {
  return eio::open_packet({.sid = session.id(),
                           .can_upgrade = can_upgrade,
                           .ping_interval = options_.engine.ping_interval,
                           .ping_timeout = options_.engine.ping_timeout,
                           .max_payload = options_.engine.max_payload});
}

void Channel::forget(const std::string& sid) {
  std::lock_guard lock(mutex_);
  sockets_.erase(sid);
}

// Off the network thread, on a reader of the store.
void Channel::sign_in(std::string token,
                      std::function<void(std::expected<Session, ApiError>)> done) {
  Server* server;
  {
    std::lock_guard lock(mutex_);
    server = server_;
  }
  const Platform& platform = server->platform();
  if (!platform.resolve_session) return done(std::unexpected(ApiError::session_required()));
  SessionResolver resolve = platform.resolve_session;
  Clock clock = platform.clock ? platform.clock : system_clock();
  // A queued job calls done on a reader thread; a refusal calls it on the calling thread before
  // this returns. done is copied into the job because the refusal below still needs it.
  bool queued = server->readers().submit([resolve, clock, token = std::move(token), done](
                                             store::Db& db) { done(resolve(db, token, clock())); });
  if (!queued) done(std::unexpected(ApiError::busy()));
}

// An event goes either to one device or to the branches whose feeds hold it. Branch copies carry
// the branch's own number instead of the log's: an event with seq 42, placed at 7 in one branch
// and 9 in another, goes out as 7 to the first and 9 to the second. With neither a device nor a
// place it is not sent.
void Channel::publish(const std::vector<StoredEvent>& events) {
  if (events.empty() || rooms_.empty()) return;
  std::vector<store::FeedPlace> places;
  std::int64_t first = events.front().seq, last = events.back().seq;
  for (const StoredEvent& event : events) {
    first = std::min(first, event.seq);
    last = std::max(last, event.seq);
  }
  try {
    places = store::feed_places(*feed_reader_, first, last);
  } catch (const std::exception& e) {
    // The tills notice the gap at their next event or catch-up and pull it.
    log_error(std::string("realtime: cannot read branch sequences: ") + e.what());
  }
  // A multimap, since one event may have a place in several branches. After a failed read it is
  // empty: device events still go out, branch events do not.
  std::multimap<std::int64_t, const store::FeedPlace*> by_event;
  for (const auto& place : places) by_event.emplace(place.event_seq, &place);

  for (const StoredEvent& event : events) {
    if (event.device_id) {
      rooms_.send(Rooms::device(*event.device_id), message(sio::event(event.name, event.payload)));
      continue;
    }
    auto [begin, end] = by_event.equal_range(event.seq);
    for (auto it = begin; it != end; ++it) {
      StoredEvent numbered = event;
      numbered.seq = it->second->seq;
      rooms_.send(Rooms::branch(it->second->branch_id),
                  message(sio::event("sync:event", numbered.envelope())));
    }
  }
}

void Channel::close_all() {
  std::vector<std::shared_ptr<Socket>> sockets;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    recheck_timer_.reset();
    for (auto& [sid, socket] : sockets_) sockets.push_back(socket);
  }
  // Closed outside the lock because an engine's closed callback ends in forget, which takes mutex_
  // itself.
  for (auto& socket : sockets) socket->engine().close();
  std::lock_guard lock(mutex_);
  sockets_.clear();
}

// Call with mutex_ held. A wait fires once, so each round arms the next; resetting the timer
// cancels the wait, and the handler then returns on ec.
void Channel::schedule_recheck() {
  recheck_timer_->expires_after(options_.recheck_sessions);
  recheck_timer_->async_wait([weak = weak_from_this()](const beast::error_code& ec) {
    if (ec) return;
    if (auto self = weak.lock()) self->recheck_sessions();
  });
}

// Sockets whose session was signed out or ran out since they connected are
// disconnected; the till's own session check then takes it back to sign-in.
void Channel::recheck_sessions() {
  Server* server;
  std::vector<std::shared_ptr<Socket>> sockets;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || !recheck_timer_) return;
    // Armed before the checks below, so a round with no sockets, or one the readers refuse, does
    // not end the cycle.
    schedule_recheck();
    server = server_;
    for (auto& [sid, socket] : sockets_) sockets.push_back(socket);
  }
  const Platform& platform = server->platform();
  if (sockets.empty() || !platform.resolve_session) return;
  SessionResolver resolve = platform.resolve_session;
  Clock clock = platform.clock ? platform.clock : system_clock();
  // The job shares ownership of the sockets, so one forgotten meanwhile stays valid until its
  // turn. Sockets not signed in are skipped; any refusal disconnects.
  server->readers().submit([sockets = std::move(sockets), resolve, clock](store::Db& db) {
    for (const auto& socket : sockets) {
      auto signed_in = socket->signed_in();
      if (signed_in && !resolve(db, signed_in->token, clock())) socket->disconnect();
    }
  });
}

}  // namespace verbix::backend::realtime
