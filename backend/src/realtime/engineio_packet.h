// Engine.IO v4 packets: a type digit and its text. On long polling several
// travel in one body, joined by the record separator 0x1E; on a WebSocket each
// is one text message.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace verbix::backend::realtime {

// One packet as it goes out, shared by every client it is sent to.
using Encoded = std::shared_ptr<const std::string>;

namespace eio {

enum class Type : char {
  kOpen = '0',
  kClose = '1',
  kPing = '2',
  kPong = '3',
  kMessage = '4',
  kUpgrade = '5',
  kNoop = '6',
};

struct Packet {
  Type type;
  std::string_view data;
};

inline constexpr char kSeparator = '\x1e';

// nullopt for an empty text, an unknown type, or a binary packet ("b..."),
// which this server never asks for.
std::optional<Packet> decode(std::string_view text);
std::string encode(Type type, std::string_view data = {});
Encoded shared(Type type, std::string_view data = {});

// The packets of a polling body in order; an empty body has none.
std::vector<std::string_view> split_payload(std::string_view body);
std::string join_payload(const std::vector<Encoded>& packets);

// What the open packet announces. The client needs every field, with these
// JSON types: numbers concatenated as strings would stretch its timers.
struct Handshake {
  std::string sid;
  bool can_upgrade = true;  // false on a session that began on a WebSocket
  std::chrono::milliseconds ping_interval;
  std::chrono::milliseconds ping_timeout;
  std::size_t max_payload = 0;
};
std::string open_packet(const Handshake& handshake);

}  // namespace eio
}  // namespace verbix::backend::realtime
