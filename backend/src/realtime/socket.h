// The Socket.IO socket on one Engine.IO session, default namespace only: the
// CONNECT whose `auth.token` must name a live session, the rooms that session
// puts it in, and the events a till sends ("realtime:ping", acknowledged).
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "platform/api_error.h"
#include "platform/session.h"
#include "realtime/engine_session.h"
#include "realtime/rooms.h"
#include "realtime/socketio_packet.h"

namespace verbix::backend::realtime {

// Resolves a token to a session off the network thread; `done` runs on whichever thread did it.
using SignIn = std::function<void(std::string token,
                                  std::function<void(std::expected<Session, ApiError>)> done)>;

class Socket : public std::enable_shared_from_this<Socket> {
 public:
  Socket(std::shared_ptr<EngineSession> engine, Rooms& rooms, SignIn sign_in, Clock clock);

  EngineSession& engine() { return *engine_; }
  // A Socket.IO packet from the client (the data of an Engine.IO message).
  void on_message(std::string_view text);
  // The Engine.IO session ended.
  void on_closed();
  // Any thread; in order with everything else sent to this client.
  void send(const Encoded& packet) { engine_->send(packet); }

  struct SignedIn {
    std::string token;
    Session session;
  };
  std::optional<SignedIn> signed_in() const;
  // Ends the Socket.IO connection from the server ("41"): the client does not
  // reconnect by itself, and hears nothing more here.
  void disconnect();

 private:
  enum class State { kWaiting, kSigningIn, kConnected, kClosed };

  void send(const sio::Packet& packet);
  void connect(const json& auth);
  void finish_sign_in(const std::string& token, std::expected<Session, ApiError> result);
  void event(const sio::Packet& packet);

  const std::shared_ptr<EngineSession> engine_;
  Rooms& rooms_;
  const SignIn sign_in_;
  const Clock clock_;
  const std::string id_;  // socket.id, apart from the Engine.IO session id

  mutable std::mutex mutex_;
  State state_ = State::kWaiting;
  std::string client_id_;
  std::optional<SignedIn> signed_in_;
};

// A random id of 20 URL-safe letters, for sessions and sockets.
std::string random_id();

}  // namespace verbix::backend::realtime
