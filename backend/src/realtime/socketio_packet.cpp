/*
 * Turns Socket.IO text into a Packet and back, and builds the packets the server sends. Decoding
 * peels the text from the front (type digit, namespace, ack id), parses what is left as JSON, then
 * checks that payload against the type, so a caller gets a well-shaped packet or the reason there
 * is none. Encoding writes the same parts in the same order but checks nothing, so whoever builds
 * a packet answers for its payload. No state is kept between calls.
 */
#include "realtime/socketio_packet.h"

#include <algorithm>
#include <array>

#include "platform/body_json.h"

namespace verbix::backend::realtime::sio {
namespace {

// Names the client keeps for itself; an event under one of them is malformed.
constexpr std::array<std::string_view, 6> kReserved = {
    "connect", "connect_error", "disconnect", "disconnecting", "newListener", "removeListener"};

// Enough for any id a client counts up to, short of overflowing.
constexpr std::size_t kMaxAckDigits = 15;

// An empty result means the payload fits. A packet without JSON arrives with null data, which only
// CONNECT and DISCONNECT accept.
std::optional<std::string> invalid_payload(const Packet& packet) {
  const json& data = packet.data;
  switch (packet.type) {
    case Type::kConnect:
      if (data.is_null() || data.is_object()) return std::nullopt;
      return "CONNECT payload must be an object";
    case Type::kDisconnect:
      if (data.is_null()) return std::nullopt;
      return "DISCONNECT carries no payload";
    case Type::kConnectError:
      if (data.is_string() || data.is_object()) return std::nullopt;
      return "CONNECT_ERROR payload must be an object or a text";
    case Type::kEvent:
      // The empty test must come before front(), which is undefined on an empty array.
      if (!data.is_array() || data.empty() || !data.front().is_string()) {
        return "EVENT must be an array led by its name";
      }
      if (std::find(kReserved.begin(), kReserved.end(), data.front().get<std::string>()) !=
          kReserved.end()) {
        return "EVENT uses a reserved name";
      }
      return std::nullopt;
    case Type::kAck:
      if (data.is_array()) return std::nullopt;
      return "ACK payload must be an array";
  }
  return "unknown packet type";
}

}  // namespace

std::expected<Packet, std::string> decode(std::string_view text) {
  if (text.empty()) return std::unexpected("empty packet");
  if (text.front() < '0' || text.front() > '6') return std::unexpected("unknown packet type");
  if (text.front() > '4') return std::unexpected("binary packets are not supported");
  Packet packet;
  packet.type = static_cast<Type>(text.front() - '0');
  text.remove_prefix(1);

  if (!text.empty() && text.front() == '/') {
    std::size_t comma = text.find(',');
    packet.nsp = std::string(text.substr(0, comma));
    // Without a comma the namespace takes all the text: "/a,12[]" leaves "12[]", "/a" leaves
    // nothing.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  // A bare number as payload would be taken for an id here; no type accepts one anyway.
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits > kMaxAckDigits) return std::unexpected("ack id too long");
  if (digits > 0) {
    std::uint64_t id = 0;
    for (char c : text.substr(0, digits)) id = id * 10 + static_cast<std::uint64_t>(c - '0');
    packet.ack_id = id;
    text.remove_prefix(digits);
  }
  if (!text.empty()) {
    auto data = parse_json(text);
    if (!data) return std::unexpected("payload is not JSON within limits");
    packet.data = std::move(*data);
  }
  if (auto problem = invalid_payload(packet)) return std::unexpected(*problem);
  return packet;
}

std::string encode(const Packet& packet) {
  std::string out = std::to_string(static_cast<int>(packet.type));
  // The comma is written even when nothing follows, since it ends the name.
  if (packet.nsp != "/") {
    out += packet.nsp;
    out.push_back(',');
  }
  if (packet.ack_id) out += std::to_string(*packet.ack_id);
  // Invalid UTF-8 is replaced, where dump would otherwise throw.
  if (!packet.data.is_null())
    out += packet.data.dump(-1, ' ', false, json::error_handler_t::replace);
  return out;
}

// The reference points into the packet and must not outlive it; data must be an array led by a
// string.
const std::string& event_name(const Packet& packet) {
  return packet.data.front().get_ref<const std::string&>();
}

Packet event(std::string name, json argument) {
  return {.type = Type::kEvent, .data = json::array({std::move(name), std::move(argument)})};
}

// The arguments must already be an array: id 12 with ["ok"] encodes as 312["ok"].
Packet ack(std::uint64_t id, json arguments) {
  return {.type = Type::kAck, .ack_id = id, .data = std::move(arguments)};
}

Packet connected(const std::string& socket_id) {
  return {.type = Type::kConnect, .data = {{"sid", socket_id}}};
}

// A null `data` leaves the key out altogether.
Packet connect_error(std::string message, json data, std::string nsp) {
  json body = {{"message", std::move(message)}};
  if (!data.is_null()) body["data"] = std::move(data);
  return {.type = Type::kConnectError, .nsp = std::move(nsp), .data = std::move(body)};
}

Packet disconnect() {
  return {.type = Type::kDisconnect};
}

}  // namespace verbix::backend::realtime::sio
