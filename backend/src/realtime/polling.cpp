/*
 * Answers the GET and POST requests of Engine.IO long polling. Both validate the query first and
 * look the session up in the channel; a GET without a sid opens a new session instead. Packets
 * from a POST go into the session, while a GET leaves its responder there until there is something
 * to send.
 */
#include "realtime/polling.h"

#include "http/responses.h"
#include "realtime/channel.h"
#include "realtime/engine_request.h"

namespace verbix::backend::realtime {
namespace {

Response text(std::string body, const char* content_type) {
  Response response;
  response.body = std::move(body);
  response.set_header("Content-Type", content_type);
  // A poll repeats the same request with a different answer each time, so no cache may store one.
  response.set_header("Cache-Control", "no-store");
  return response;
}

Response packets(std::string body) {
  return text(std::move(body), "text/plain; charset=UTF-8");
}

Response unavailable() {
  return json_error(503, "Сервер останавливается или ещё не готов", "SERVER_BUSY");
}

}  // namespace

void answer_polling_get(Channel& channel, const Request& request, Responder answer) {
  auto engine_request = read_engine_request(request.query, "polling");
  if (!engine_request) return answer(protocol_error(engine_request.error()));
  if (!engine_request->sid) {
    auto session = channel.open(nullptr);
    if (!session) return answer(unavailable());
    return answer(packets(channel.open_packet(*session, true)));
  }
  auto session = channel.find(*engine_request->sid);
  if (!session) return answer(protocol_error(ProtocolError::kUnknownSession));
  // The session may keep this callback and answer long after the function returns, so it captures
  // a copy of `answer`. When poll returns false it has not used the callback, so the refusal below
  // is the only answer.
  bool held = session->poll([answer](std::string body) { answer(packets(std::move(body))); });
  if (!held) answer(protocol_error(ProtocolError::kBadRequest));
}

void answer_polling_post(Channel& channel, const Request& request, Responder answer) {
  auto engine_request = read_engine_request(request.query, "polling");
  if (!engine_request) return answer(protocol_error(engine_request.error()));
  // Only a GET can open a session, so a POST without a sid is refused with code 2.
  if (!engine_request->sid) return answer(protocol_error(ProtocolError::kBadHandshakeMethod));
  auto session = channel.find(*engine_request->sid);
  if (!session) return answer(protocol_error(ProtocolError::kUnknownSession));
  if (!session->receive(request.body)) return answer(protocol_error(ProtocolError::kBadRequest));
  answer(text("ok", "text/html"));
}

}  // namespace verbix::backend::realtime
