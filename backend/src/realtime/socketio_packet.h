// Socket.IO v5 packets inside Engine.IO messages: a type digit, a namespace
// other than "/" as "/name,", an ack id, then JSON. Incoming packets are held
// to the same rules the client holds the server's to; breaking one ends the
// connection on either side.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace verbix::backend::realtime::sio {

enum class Type : int {
  kConnect = 0,
  kDisconnect = 1,
  kEvent = 2,
  kAck = 3,
  kConnectError = 4,
};

struct Packet {
  Type type = Type::kEvent;
  std::string nsp = "/";
  std::optional<std::uint64_t> ack_id;
  json data;  // null when the packet has none
};

// The packet, or why it is malformed. Binary packets are refused: nothing here sends them.
std::expected<Packet, std::string> decode(std::string_view text);
std::string encode(const Packet& packet);

// The name of a decoded EVENT.
const std::string& event_name(const Packet& packet);

// The frames this server sends.
Packet event(std::string name, json argument);
Packet ack(std::uint64_t id, json arguments);
Packet connected(const std::string& socket_id);
Packet connect_error(std::string message, json data = nullptr, std::string nsp = "/");
Packet disconnect();

}  // namespace verbix::backend::realtime::sio
