// The realtime channel's two codecs, as the client reads and writes them.
#include <gtest/gtest.h>

#include "realtime/engineio_packet.h"
#include "realtime/socketio_packet.h"

namespace verbix::backend::realtime {
namespace {

using namespace std::chrono_literals;

TEST(EngineIoPackets, DecodeTakesTheTypeDigitAndRefusesWhatIsNotAPacket) {
  struct Case {
    // When the type is empty the text must be refused, and the data column is not looked at.
    std::string_view text;
    std::optional<eio::Type> type;
    std::string_view data;
  };
  for (const Case& c :
       {Case{"2probe", eio::Type::kPing, "probe"}, Case{"3", eio::Type::kPong, ""},
        // "42[...]": the Engine.IO type is the first digit only.
        Case{"42[\"a\"]", eio::Type::kMessage, "2[\"a\"]"}, Case{"5", eio::Type::kUpgrade, ""},
        Case{"6", eio::Type::kNoop, ""}, Case{"1", eio::Type::kClose, ""},
        Case{"", std::nullopt, ""}, Case{"7", std::nullopt, ""}, Case{"bAAEC", std::nullopt, ""},
        Case{"x", std::nullopt, ""}}) {
    SCOPED_TRACE(std::string(c.text));
    auto packet = eio::decode(c.text);
    // This has to stop the test on a mismatch, because the lines below read both the packet and
    // the expected type without checking again.
    ASSERT_EQ(packet.has_value(), c.type.has_value());
    if (!packet) continue;
    EXPECT_EQ(packet->type, *c.type);
    EXPECT_EQ(packet->data, c.data);
  }
}

TEST(EngineIoPackets, PollingBodiesJoinAndSplitOnTheRecordSeparator) {
  // The first two texts already begin with a Socket.IO type digit. The Engine.IO digit goes in
  // front of it, so "0{...}" becomes "40{...}", and the ping without data is just "2".
  std::vector<Encoded> packets = {eio::shared(eio::Type::kMessage, "0{\"sid\":\"x\"}"),
                                  eio::shared(eio::Type::kMessage, "2[\"привет\",1]"),
                                  eio::shared(eio::Type::kPing)};
  std::string body = eio::join_payload(packets);
  // The literal is cut after each separator because a hex escape takes every hex digit that
  // follows, so \x1e42 would be read as one escape. The separator stands between packets only,
  // with none after the last.
  EXPECT_EQ(body,
            "40{\"sid\":\"x\"}\x1e"
            "42[\"привет\",1]\x1e"
            "2");
  auto parts = eio::split_payload(body);
  ASSERT_EQ(parts.size(), 3u);
  for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(parts[i], *packets[i]);

  // An empty body holds no packets, which is different from holding one empty packet.
  EXPECT_TRUE(eio::split_payload("").empty());
  EXPECT_EQ(eio::split_payload("3").size(), 1u);
  // An empty packet between separators is kept, so decoding it fails loudly.
  EXPECT_EQ(eio::split_payload("3\x1e\x1e"
                               "3")
                .size(),
            3u);
}

TEST(EngineIoPackets, TheOpenPacketCarriesEveryFieldWithItsJsonType) {
  // Both values are tried because the list of upgrades must be there either way, as ["websocket"]
  // or as an empty array.
  for (bool can_upgrade : {true, false}) {
    std::string packet = eio::open_packet({.sid = "abc",
                                           .can_upgrade = can_upgrade,
                                           .ping_interval = 25000ms,
                                           .ping_timeout = 20000ms,
                                           .max_payload = 1000000});
    // The first character is the type digit of an open packet. The JSON starts right after it,
    // hence the substr below.
    ASSERT_EQ(packet.front(), '0');
    json body = json::parse(packet.substr(1));
    EXPECT_EQ(body["sid"], "abc");
    // The client reads `upgrades` even when it is empty, and adds the timers as numbers.
    EXPECT_EQ(body["upgrades"], can_upgrade ? json::array({"websocket"}) : json::array());
    // Equality alone would also accept 25000.0, since JSON numbers compare by value, so the
    // integer type is checked separately.
    EXPECT_TRUE(body["pingInterval"].is_number_integer());
    EXPECT_EQ(body["pingInterval"], 25000);
    EXPECT_EQ(body["pingTimeout"], 20000);
    EXPECT_EQ(body["maxPayload"], 1000000);
  }
}

TEST(SocketIoPackets, DecodeReadsWhatTheClientSends) {
  struct Case {
    std::string_view text;
    sio::Type type;
    std::string nsp;
    // Empty means that no acknowledgement was asked for. Zero is a real id, as the "30[...]" row
    // shows.
    std::optional<std::uint64_t> ack;
    json data;
  };
  // After the type digit come an optional namespace ended by a comma, an optional ack id and the
  // JSON. So "2421[...]" is an event with id 421, and "2/ns,7[...]" is an event in /ns with id 7.
  // Without a namespace the packet belongs to "/", and without JSON its data is null.
  for (const Case& c : {
           Case{"0", sio::Type::kConnect, "/", {}, nullptr},
           Case{"0{\"token\":\"t\",\"clientId\":\"c\"}",
                sio::Type::kConnect,
                "/",
                {},
                {{"token", "t"}, {"clientId", "c"}}},
           Case{"0/admin,", sio::Type::kConnect, "/admin", {}, nullptr},
           Case{"1", sio::Type::kDisconnect, "/", {}, nullptr},
           Case{"2[\"realtime:ping\",{\"clientId\":\"c\"}]",
                sio::Type::kEvent,
                "/",
                {},
                json::array({"realtime:ping", {{"clientId", "c"}}})},
           // Ack ids keep growing across reconnects; nothing assumes they restart at 0.
           Case{"2421[\"e\"]", sio::Type::kEvent, "/", 421, json::array({"e"})},
           Case{"2/ns,7[\"e\",1]", sio::Type::kEvent, "/ns", 7, json::array({"e", 1})},
           Case{"30[{\"ok\":true}]", sio::Type::kAck, "/", 0, json::array({{{"ok", true}}})},
       }) {
    SCOPED_TRACE(std::string(c.text));
    auto packet = sio::decode(c.text);
    ASSERT_TRUE(packet.has_value()) << packet.error();
    EXPECT_EQ(packet->type, c.type);
    EXPECT_EQ(packet->nsp, c.nsp);
    EXPECT_EQ(packet->ack_id, c.ack);
    EXPECT_EQ(packet->data, c.data);
  }
}

TEST(SocketIoPackets, DecodeRefusesWhatTheClientWouldCallMalformed) {
  // Most rows break a single rule. The long ack id, 1234567890123456 after the type digit, would
  // still fit in 64 bits, so the decoder has to apply a limit of its own and cannot rely on
  // overflow.
  for (std::string_view text : {
           "",                                              // nothing
           "9",                                             // no such type
           "51-[\"e\",{\"_placeholder\":true,\"num\":0}]",  // binary event
           "0[1]",                                          // CONNECT payload not an object
           "0\"token\"",                                    //
           "1{}",                                           // DISCONNECT with a payload
           "2{\"e\":1}",                                    // EVENT not an array
           "2[]",                                           // EVENT without a name
           "2[\"disconnect\",\"x\"]",                       // reserved names
           "2[\"connect\"]",                                //
           "2[\"newListener\"]",                            //
           "3{\"ok\":true}",                                // ACK not an array
           "2[\"e\"",                                       // broken JSON
           "21234567890123456[\"e\"]",                      // ack id past any count
       }) {
    SCOPED_TRACE(std::string(text));
    EXPECT_FALSE(sio::decode(text).has_value());
  }
  // Nesting beyond the bounded parser's depth is refused, not recursed into.
  EXPECT_FALSE(sio::decode("2[\"e\"," + std::string(100, '[') + std::string(100, ']') + "]"));
}

TEST(SocketIoPackets, EncodeWritesTheFramesTheClientExpects) {
  struct Case {
    sio::Packet packet;
    std::string_view text;
  };
  // The root namespace is left out of the frame, while /admin is written and followed by a comma.
  // A null data value drops the "data" key altogether. An ack without arguments still carries its
  // empty array, and id 0 is written out like any other.
  for (const Case& c : {
           Case{sio::connected("HwVW"), "0{\"sid\":\"HwVW\"}"},
           Case{sio::connect_error("invalid token", {{"code", "X"}}),
                "4{\"message\":\"invalid token\",\"data\":{\"code\":\"X\"}}"},
           Case{sio::connect_error("Invalid namespace", nullptr, "/admin"),
                "4/admin,{\"message\":\"Invalid namespace\"}"},
           Case{sio::event("sync:event", {{"seq", 3}}), "2[\"sync:event\",{\"seq\":3}]"},
           Case{sio::ack(0, json::array({{{"ok", true}}})), "30[{\"ok\":true}]"},
           Case{sio::ack(421, json::array()), "3421[]"},
           Case{sio::disconnect(), "1"},
       }) {
    EXPECT_EQ(sio::encode(c.packet), c.text);
  }
  // What goes out reads back the same.
  auto again = sio::decode(sio::encode(sio::event("заказ:создан", {{"n", "№1"}})));
  // Both names and payloads may hold text outside ASCII, so the round trip uses a Cyrillic event
  // name.
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(sio::event_name(*again), "заказ:создан");
}

}  // namespace
}  // namespace verbix::backend::realtime
