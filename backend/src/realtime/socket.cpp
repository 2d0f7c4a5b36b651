/*
 * Speaks Socket.IO for one client on top of an EngineSession. on_message decodes each packet and
 * acts on it by state: a CONNECT moves the socket from waiting to signing in, and finish_sign_in
 * then makes it connected or puts it back to waiting. Room membership changes under the socket's
 * own mutex, so the lock order is Socket first, then Rooms.
 */
#include "realtime/socket.h"

#include <sodium.h>

namespace verbix::backend::realtime {
namespace {

constexpr std::size_t kMaxClientIdLength = 200;

std::string text_field(const json& object, const char* key) {
  if (!object.is_object()) return {};
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

// 15 bytes divide evenly into base64 groups of three, giving 20 URL-safe characters; the buffer
// has one more for the terminator.
std::string random_id() {
  unsigned char bytes[15];
  randombytes_buf(bytes, sizeof bytes);
  char text[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(text, sizeof text, bytes, sizeof bytes,
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return text;
}

Socket::Socket(std::shared_ptr<EngineSession> engine, Rooms& rooms, SignIn sign_in, Clock clock)
    : engine_(std::move(engine)),
      rooms_(rooms),
      sign_in_(std::move(sign_in)),
      clock_(std::move(clock)),
      id_(random_id()) {}

void Socket::send(const sio::Packet& packet) {
  engine_->send(eio::shared(eio::Type::kMessage, sio::encode(packet)));
}

void Socket::on_message(std::string_view text) {
  auto packet = sio::decode(text);
  if (!packet) {
    engine_->close();  // what the client does with a malformed packet too
    return;
  }
  // Only the root namespace is served. A CONNECT to another gets an error, and other packets for
  // it are dropped.
  if (packet->nsp != "/") {
    if (packet->type == sio::Type::kConnect) {
      send(sio::connect_error("Invalid namespace", nullptr, packet->nsp));
    }
    return;
  }
  switch (packet->type) {
    case sio::Type::kConnect: connect(packet->data); break;
    case sio::Type::kDisconnect: {
      std::lock_guard lock(mutex_);
      if (state_ == State::kClosed) break;
      // Back to waiting, not closed: the client may send a new CONNECT over the same Engine.IO
      // session.
      state_ = State::kWaiting;
      signed_in_.reset();
      rooms_.leave_all(this);
      break;
    }
    case sio::Type::kEvent: event(*packet); break;
    case sio::Type::kAck: break;  // this server asks for none
    case sio::Type::kConnectError: engine_->close(); break;
  }
}

void Socket::connect(const json& auth) {
  std::string token = text_field(auth, "token");
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::kWaiting) return;  // one CONNECT per connection
    if (!token.empty()) {
      client_id_ = text_field(auth, "clientId").substr(0, kMaxClientIdLength);
      // Set under the lock before sign_in_ is called, so a second CONNECT arriving meanwhile is
      // ignored. Without a token the state stays waiting and the client can try again.
      state_ = State::kSigningIn;
    }
  }
  if (token.empty()) {
    ApiError missing = ApiError::session_required();
    send(sio::connect_error(missing.message, {{"code", missing.code}}));
    return;
  }
  // Called without the lock because finish_sign_in takes it. The weak pointer lets the socket go
  // away while its sign-in is still running.
  sign_in_(token, [weak = weak_from_this(), token](std::expected<Session, ApiError> result) {
    if (auto self = weak.lock()) self->finish_sign_in(token, std::move(result));
  });
}

void Socket::finish_sign_in(const std::string& token, std::expected<Session, ApiError> result) {
  {
    std::lock_guard lock(mutex_);
    // The connection may have closed during the sign-in. Checking and joining under one lock means
    // on_closed either comes first, and nothing is joined, or comes later and leaves the rooms
    // again.
    if (state_ != State::kSigningIn) return;
    if (result) {
      const Session& session = *result;
      // The rooms come from the session, not from the client's message; only the client id is the
      // client's own, and its room is confined to the session's organisation.
      std::vector<std::string> rooms = {Rooms::organisation(session.organisation_id),
                                        Rooms::device(session.device_id)};
      if (session.branch_id) rooms.push_back(Rooms::branch(*session.branch_id));
      if (session.register_id) rooms.push_back(Rooms::cash_register(*session.register_id));
      if (!client_id_.empty()) rooms.push_back(Rooms::client(session.organisation_id, client_id_));
      // Joined before the CONNECT answer goes out: a push in between reaches
      // the client ahead of it, and the client holds it until connected.
      rooms_.join(rooms, shared_from_this());
      signed_in_ = SignedIn{token, session};
      state_ = State::kConnected;
    } else {
      // A refused sign-in allows another CONNECT on the same connection.
      state_ = State::kWaiting;
    }
  }
  if (!result) {
    send(sio::connect_error(result.error().message, {{"code", result.error().code}}));
    return;
  }
  send(sio::connected(id_));
  send(sio::event("realtime:ready", {{"socketId", id_}, {"serverTime", iso8601(clock_())}}));
}

void Socket::event(const sio::Packet& packet) {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::kConnected) return;
  }
  const std::string& name = sio::event_name(packet);
  // A ping without an ack id has nothing to answer to and is ignored, as are events with other
  // names.
  if (name == "realtime:ping" && packet.ack_id) {
    send(
        sio::ack(*packet.ack_id, json::array({{{"ok", true}, {"serverTime", iso8601(clock_())}}})));
  }
}

// Returns a copy, so the caller can use it without the lock while the socket signs out.
std::optional<Socket::SignedIn> Socket::signed_in() const {
  std::lock_guard lock(mutex_);
  return signed_in_;
}

// Signs a connected socket out from the server's side. The state becomes closed, so a later
// CONNECT here is ignored, but the Engine.IO session itself stays open.
void Socket::disconnect() {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::kConnected) return;
    state_ = State::kClosed;
    signed_in_.reset();
    rooms_.leave_all(this);
  }
  send(sio::disconnect());
}

// No packet is sent, as the connection is already gone. Closing from any state is fine, since
// leave_all ignores a socket that joined nothing.
void Socket::on_closed() {
  std::lock_guard lock(mutex_);
  state_ = State::kClosed;
  signed_in_.reset();
  rooms_.leave_all(this);
}

}  // namespace verbix::backend::realtime
