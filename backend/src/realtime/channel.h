// The realtime channel at /socket.io/: Engine.IO v4 over long polling and
// WebSocket, Socket.IO v5 on top, and the push of committed changes to the
// tills they concern.
//
// Wiring: add_routes before the server starts, attach once it runs (the
// channel then signs sockets in on the store's readers and closes every
// session when the server stops), and publish from the platform's event sink.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/router.h"
#include "realtime/engine_session.h"
#include "realtime/rooms.h"
#include "store/change_log.h"
#include "store/db.h"

namespace verbix::backend {
class Server;
}

namespace verbix::backend::realtime {

class Socket;

struct ChannelOptions {
  EngineSettings engine;
  // How often connected sockets have their sessions checked again: a till
  // signed out (or expired) stops hearing its branch within this time.
  std::chrono::milliseconds recheck_sessions{30'000};
};

class Channel : public std::enable_shared_from_this<Channel> {
 public:
  static std::shared_ptr<Channel> create(ChannelOptions options = {});
  ~Channel();

  void add_routes(Router& router);
  void attach(Server& server, const store::Location& db_file);
  // The events of one committed write, in commit order (on the writer thread).
  // Branch and organisation events go to the branch rooms as "sync:event" with
  // each branch's own sequence number; events for one device go to that device
  // only, under their own name ("pos:commands:available", "print-job:available").
  void publish(const std::vector<StoredEvent>& events);
  // Ends every session (server stop).
  void close_all();

  // For the transports.
  const EngineSettings& settings() const { return options_.engine; }
  // A new session, carried by `websocket` from the start or by polling when null.
  // Null when the channel takes no new sessions (not attached yet, or stopping).
  std::shared_ptr<EngineSession> open(std::shared_ptr<WebSocketLink> websocket);
  std::shared_ptr<EngineSession> find(const std::string& sid) const;
  std::string open_packet(const EngineSession& session, bool can_upgrade) const;

 private:
  explicit Channel(ChannelOptions options);
  void sign_in(std::string token, std::function<void(std::expected<Session, ApiError>)> done);
  void forget(const std::string& sid);
  void schedule_recheck();
  void recheck_sessions();

  const ChannelOptions options_;
  Rooms rooms_;

  mutable std::mutex mutex_;
  Server* server_ = nullptr;
  bool stopping_ = false;
  std::unordered_map<std::string, std::shared_ptr<Socket>> sockets_;  // by Engine.IO sid
  std::unique_ptr<net::steady_timer> recheck_timer_;

  // Used by publish only, so only on the writer's thread.
  std::unique_ptr<store::Db> feed_reader_;
};

}  // namespace verbix::backend::realtime
