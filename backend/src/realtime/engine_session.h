// One Engine.IO session: the heartbeat, the packets waiting for a long poll,
// the held poll, and the move from polling to a WebSocket. It knows nothing of
// Socket.IO: messages go up through `Events::message`.
//
// Safe from any thread: network threads (polls, WebSocket reads), the writer
// (pushes after a commit), readers (sign-in results) and its own timer all
// meet here under one mutex. Nothing is called back while it is held.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "http/asio.h"
#include "realtime/engineio_packet.h"

namespace verbix::backend::realtime {

struct EngineSettings {
  std::chrono::milliseconds ping_interval{25'000};
  std::chrono::milliseconds ping_timeout{20'000};
  std::size_t max_payload = 1'000'000;
  // Packets waiting for a client that stopped taking them; beyond this it is
  // dropped and catches up from its cursor when it comes back.
  std::size_t max_waiting = 10'000;
};

// A WebSocket as a session sees it: sending is ordered and never blocks.
class WebSocketLink {
 public:
  virtual ~WebSocketLink() = default;
  virtual void send(Encoded packet) = 0;
  virtual void close() = 0;
};

class EngineSession : public std::enable_shared_from_this<EngineSession> {
 public:
  struct Events {
    std::function<void(std::string_view message)> message;  // the data of each "4" packet
    std::function<void()> closed;                           // once, from any thread
  };

  EngineSession(std::string id, net::any_io_executor executor, const EngineSettings& settings);
  const std::string& id() const { return id_; }

  // Starts the heartbeat; `websocket` carries the session from the start when given.
  void start(Events events, std::shared_ptr<WebSocketLink> websocket = nullptr);
  // Queues a packet for the client, in order. Any thread; never calls back.
  void send(Encoded packet);
  // Ends the session: a held poll is answered with a close, a WebSocket closed.
  void close();

  // Long polling. `reply` gets the body of the answer: waiting packets, or the
  // session's next one, "6" to release it for an upgrade, "1" on close. False
  // when this session takes no poll now (it moved to a WebSocket, or a poll is
  // already held, which ends the session as it would on the official server).
  using PollReply = std::function<void(std::string body)>;
  bool poll(PollReply reply);
  // The packets of a POST body. False for a malformed one (the session ends)
  // or when the session no longer polls.
  bool receive(std::string_view body);

  // Upgrade: a WebSocket that asked to carry this session. False when it cannot.
  bool attach_probe(std::shared_ptr<WebSocketLink> link);
  void on_websocket_packet(const std::shared_ptr<WebSocketLink>& link, std::string_view text);
  void on_websocket_closed(const std::shared_ptr<WebSocketLink>& link);

 private:
  enum class Transport { kPolling, kWebSocket };
  struct Inbox {
    std::vector<std::string> messages;
    bool close = false;
  };

  // All *_locked members expect mutex_ held.
  // False when the client stopped taking packets and the session must close.
  bool send_locked(Encoded packet);
  void flush_poll_locked();
  void schedule_locked(std::chrono::milliseconds after);
  void on_timer(unsigned generation);
  void on_pong_locked();
  // One packet from the client on the current transport; false for one only servers send.
  bool take_locked(const eio::Packet& packet, Inbox& inbox);
  void deliver(Inbox inbox);

  const std::string id_;
  const EngineSettings settings_;
  mutable std::mutex mutex_;
  bool closed_ = false;
  Transport transport_ = Transport::kPolling;
  std::shared_ptr<WebSocketLink> websocket_;  // the transport, or the probe of an upgrade
  bool upgrading_ = false;                    // probe answered; polling paused until "5"
  std::vector<Encoded> waiting_;
  PollReply held_;
  net::steady_timer timer_;
  unsigned timer_generation_ = 0;
  bool awaiting_pong_ = false;
  Events events_;
};

}  // namespace verbix::backend::realtime
