/*
 * Runs one Engine.IO session over a held long poll or a WebSocket. Outgoing packets pass through
 * send_locked, which hands them to the WebSocket or queues them for the next poll; incoming ones
 * are decoded, sorted into an Inbox under the mutex and passed up by deliver once it is released.
 * One timer serves both the ping interval and the wait for a pong. Every path that ends the
 * session goes through close, which takes effect once.
 */
#include "realtime/engine_session.h"

namespace verbix::backend::realtime {
namespace {

const Encoded& ping_packet() {
  static const Encoded packet = eio::shared(eio::Type::kPing);
  return packet;
}

const Encoded& probe_answer() {
  static const Encoded packet = eio::shared(eio::Type::kPong, "probe");
  return packet;
}

const std::string kNoop = eio::encode(eio::Type::kNoop);
const std::string kClose = eio::encode(eio::Type::kClose);

}  // namespace

EngineSession::EngineSession(std::string id, net::any_io_executor executor,
                             const EngineSettings& settings)
    : id_(std::move(id)), settings_(settings), timer_(std::move(executor)) {}

// The session must already be owned by a shared_ptr, because the timer takes weak_from_this; that
// is why the heartbeat cannot start in the constructor.
void EngineSession::start(Events events, std::shared_ptr<WebSocketLink> websocket) {
  std::lock_guard lock(mutex_);
  events_ = std::move(events);
  if (websocket) {
    transport_ = Transport::kWebSocket;
    websocket_ = std::move(websocket);
  }
  schedule_locked(settings_.ping_interval);
}

void EngineSession::send(Encoded packet) {
  std::lock_guard lock(mutex_);
  if (closed_) return;
  if (!send_locked(std::move(packet))) {
    // Closed later, not here: callers may hold locks that closing takes.
    net::post(timer_.get_executor(), [self = shared_from_this()] { self->close(); });
  }
}

bool EngineSession::send_locked(Encoded packet) {
  if (transport_ == Transport::kWebSocket) {
    websocket_->send(std::move(packet));
    return true;
  }
  // With a limit of 10,000, that many packets can wait and the next one is refused, which makes
  // the caller close the session.
  if (waiting_.size() >= settings_.max_waiting) return false;
  waiting_.push_back(std::move(packet));
  // While an upgrade is under way the packets wait for the WebSocket.
  if (held_ && !upgrading_) flush_poll_locked();
  return true;
}

void EngineSession::flush_poll_locked() {
  PollReply reply = std::move(held_);
  // A moved-from std::function has an unspecified value, and held_ doubles as the flag that a poll
  // is held, so it is cleared explicitly.
  held_ = nullptr;
  std::string body = eio::join_payload(waiting_);
  waiting_.clear();
  reply(std::move(body));
}

// Everything that must be told is moved out under the lock and called after it is released, since
// the mutex is not recursive and a callback may come back into the session. A second call finds
// closed_ set and returns, so `closed` runs once.
void EngineSession::close() {
  PollReply held;
  std::shared_ptr<WebSocketLink> websocket;
  Events events;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    // cancel cannot stop a handler that is already queued; the new generation makes on_timer
    // ignore it.
    ++timer_generation_;
    timer_.cancel();
    held = std::move(held_);
    held_ = nullptr;
    websocket = std::move(websocket_);
    events = std::move(events_);
    waiting_.clear();
  }
  if (held) held(kClose);
  if (websocket) websocket->close();
  if (events.closed) events.closed();
}

// The server pings every interval after the last pong; a client that does not
// answer within the timeout is gone.
void EngineSession::schedule_locked(std::chrono::milliseconds after) {
  // Rearming replaces the earlier wait, and the number captured here tells a late handler from the
  // current one. The weak pointer keeps a pending wait from prolonging the session's life.
  const unsigned generation = ++timer_generation_;
  timer_.expires_after(after);
  timer_.async_wait([weak = weak_from_this(), generation](const beast::error_code& ec) {
    if (ec) return;
    if (auto self = weak.lock()) self->on_timer(generation);
  });
}

// The timer means two things. With no pong due, the interval has passed, so a ping goes out and
// the timeout starts; with a pong due, the client stayed silent and the session ends. With the
// default settings a client that never answers is pinged at 25 s and closed at 45 s.
void EngineSession::on_timer(unsigned generation) {
  bool keep = true;
  {
    std::lock_guard lock(mutex_);
    if (closed_ || generation != timer_generation_) return;
    if (awaiting_pong_) {
      keep = false;
    } else {
      awaiting_pong_ = true;
      keep = send_locked(ping_packet());
      schedule_locked(settings_.ping_timeout);
    }
  }
  // close locks mutex_ itself, so it has to wait until the block above has released it.
  if (!keep) close();
}

void EngineSession::on_pong_locked() {
  // An unasked pong changes nothing; otherwise it would restart the timer and put off the next
  // ping.
  if (!awaiting_pong_) return;
  awaiting_pong_ = false;
  schedule_locked(settings_.ping_interval);
}

bool EngineSession::poll(PollReply reply) {
  {
    std::lock_guard lock(mutex_);
    if (closed_ || transport_ != Transport::kPolling) return false;
    if (!held_) {
      // During an upgrade a new poll is answered at once with "6", and queued packets stay where
      // they are for the WebSocket.
      if (upgrading_) {
        reply(kNoop);
      } else {
        held_ = std::move(reply);
        if (!waiting_.empty()) flush_poll_locked();
      }
      return true;
    }
  }
  // Reached when a poll is already held: close answers that older poll with "1", and the caller
  // has to answer the new one.
  close();
  return false;
}

// Messages are only collected here because mutex_ is held. They are copied, since packet.data is a
// view into the caller's buffer.
bool EngineSession::take_locked(const eio::Packet& packet, Inbox& inbox) {
  switch (packet.type) {
    case eio::Type::kMessage: inbox.messages.emplace_back(packet.data); return true;
    case eio::Type::kPong: on_pong_locked(); return true;
    case eio::Type::kNoop: return true;
    case eio::Type::kClose: inbox.close = true; return true;
    default: inbox.close = true; return false;  // a packet only servers send
  }
}

void EngineSession::deliver(Inbox inbox) {
  std::function<void(std::string_view)> message;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock because a concurrent close moves events_ away; after that the handler
    // is empty and the messages are dropped.
    message = events_.message;
  }
  if (message) {
    for (const std::string& text : inbox.messages) message(text);
  }
  // Closing comes last, so messages that arrived ahead of a close packet are still delivered.
  if (inbox.close) close();
}

bool EngineSession::receive(std::string_view body) {
  Inbox inbox;
  bool well_formed = true;
  {
    std::lock_guard lock(mutex_);
    if (closed_ || transport_ != Transport::kPolling) return false;
    for (std::string_view text : eio::split_payload(body)) {
      auto packet = eio::decode(text);
      // The first bad packet stops the loop, but those before it count: for "4a" followed by "x",
      // "a" is delivered, then the session closes and the result is false.
      well_formed = packet && take_locked(*packet, inbox);
      if (!well_formed) {
        inbox.close = true;
        break;
      }
    }
  }
  deliver(std::move(inbox));
  return well_formed;
}

bool EngineSession::attach_probe(std::shared_ptr<WebSocketLink> link) {
  std::lock_guard lock(mutex_);
  if (closed_ || transport_ != Transport::kPolling || websocket_) return false;
  // Only a candidate so far: transport_ stays on polling until "5", and a second probe is refused
  // while this one is set.
  websocket_ = std::move(link);
  return true;
}

// The upgrade, as the client runs it: "2probe" → "3probe", then the held poll
// is released with "6" so the client can pause polling, then "5" moves the
// session over and the packets that waited meanwhile follow on the WebSocket.
void EngineSession::on_websocket_packet(const std::shared_ptr<WebSocketLink>& link,
                                        std::string_view text) {
  auto packet = eio::decode(text);
  Inbox inbox;
  bool drop_link = false;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    // A link the session does not hold, such as a probe it gave up, is closed without touching the
    // session.
    if (link != websocket_) {
      drop_link = true;
    } else if (!packet) {
      inbox.close = true;
    } else if (transport_ == Transport::kWebSocket) {
      take_locked(*packet, inbox);
    } else if (packet->type == eio::Type::kPing && packet->data == "probe" && !upgrading_) {
      upgrading_ = true;
      link->send(probe_answer());
      if (held_) {
        PollReply reply = std::move(held_);
        held_ = nullptr;
        reply(kNoop);
      }
    } else if (packet->type == eio::Type::kUpgrade && upgrading_) {
      transport_ = Transport::kWebSocket;
      upgrading_ = false;
      // Sent before the mutex is released, so a concurrent send cannot overtake the packets that
      // waited.
      for (Encoded& waiting : waiting_) link->send(std::move(waiting));
      waiting_.clear();
    } else if (packet->type != eio::Type::kNoop) {
      // Anything else on a probe: give up the upgrade and stay on polling.
      websocket_ = nullptr;
      // waiting_ is left as it is, so the next poll collects what queued up during the attempt.
      upgrading_ = false;
      drop_link = true;
    }
  }
  if (drop_link) link->close();
  deliver(std::move(inbox));
}

void EngineSession::on_websocket_closed(const std::shared_ptr<WebSocketLink>& link) {
  {
    std::lock_guard lock(mutex_);
    if (closed_ || link != websocket_) return;
    if (transport_ == Transport::kPolling) {
      // A probe that went away: polling carries on.
      websocket_ = nullptr;
      upgrading_ = false;
      return;
    }
  }
  close();
}

}  // namespace verbix::backend::realtime
