/*
 * Converts Engine.IO packets to and from text. decode and split_payload return views into the
 * caller's text, while encode, shared and join_payload build new strings.
 */
#include "realtime/engineio_packet.h"

#include "common/json.h"

namespace verbix::backend::realtime::eio {

std::optional<Packet> decode(std::string_view text) {
  // The type is the first character, so "4hi" becomes kMessage with data "hi". That data is valid
  // only as long as `text` is.
  if (text.empty() || text.front() < '0' || text.front() > '6') return std::nullopt;
  return Packet{static_cast<Type>(text.front()), text.substr(1)};
}

std::string encode(Type type, std::string_view data) {
  std::string out;
  out.reserve(1 + data.size());
  out.push_back(static_cast<char>(type));
  out.append(data);
  return out;
}

Encoded shared(Type type, std::string_view data) {
  return std::make_shared<const std::string>(encode(type, data));
}

std::vector<std::string_view> split_payload(std::string_view body) {
  std::vector<std::string_view> packets;
  if (body.empty()) return packets;
  // A trailing separator yields an empty last packet, which decode then refuses.
  while (true) {
    std::size_t end = body.find(kSeparator);
    packets.push_back(body.substr(0, end));
    if (end == std::string_view::npos) break;
    body.remove_prefix(end + 1);
  }
  return packets;
}

std::string join_payload(const std::vector<Encoded>& packets) {
  std::size_t size = 0;
  for (const Encoded& packet : packets) size += packet->size() + 1;
  std::string out;
  out.reserve(size);
  for (const Encoded& packet : packets) {
    // An empty `out` marks the first packet reliably because an encoded packet has at least its
    // type digit.
    if (!out.empty()) out.push_back(kSeparator);
    out.append(*packet);
  }
  return out;
}

std::string open_packet(const Handshake& handshake) {
  json body = {{"sid", handshake.sid},
               {"upgrades", handshake.can_upgrade ? json::array({"websocket"}) : json::array()},
               {"pingInterval", handshake.ping_interval.count()},
               {"pingTimeout", handshake.ping_timeout.count()},
               {"maxPayload", handshake.max_payload}};
  return encode(Type::kOpen, body.dump());
}

}  // namespace verbix::backend::realtime::eio
