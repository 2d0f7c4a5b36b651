// Feeds arbitrary bytes to the photo server's request reader, in read sizes
// chosen by the first byte, and answers whatever it accepts with the router,
// the way the server does: from the head alone where it can.
// Traps when an answer breaks the server's own rules.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/photo_upload/request_reader.h"
#include "core/photo_upload/response.h"
#include "core/photo_upload/router.h"
#include "core/photo_upload/session_store.h"

using namespace verbix::photo_upload;

namespace {

constexpr std::string_view kSession = "fuzz";

SessionStore& store() {
  // A frozen clock: the session never expires during a run.
  static SessionStore* s = [] {
    auto* created = new SessionStore([] { return std::chrono::steady_clock::time_point{}; });
    created->create(std::string(kSession));
    return created;
  }();
  return *s;
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void check_response(const Response& r) {
  check(r.status == 200 || r.status == 204 || r.status == 400 || r.status == 404 ||
        r.status == 405 || r.status == 413 || r.status == 500);
  std::string bytes = serialize(r);
  std::string length_line = "\r\nContent-Length: " + std::to_string(r.body.size()) + "\r\n";
  check(bytes.starts_with("HTTP/1.1 "));
  check(bytes.find(length_line) != std::string::npos);
  check(bytes.ends_with("\r\n\r\n" + r.body));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t piece = data[0] == 0 ? kReadSize : data[0];
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

  RequestReader reader;
  auto feed_all = [&] {
    while (!input.empty() && reader.reading()) {
      std::size_t n = std::min({piece, reader.next_read_size(), input.size()});
      check(n > 0);
      reader.feed(input.substr(0, n));
      input.remove_prefix(n);
    }
    if (reader.reading()) reader.end_of_stream();
  };
  feed_all();
  if (reader.state() == RequestReader::State::kHeadRead) {
    // The server answers from the head alone unless this is an upload to a
    // live session; only then is the body read.
    const Request& head = reader.request();
    if (auto early = answer_head(head.method, head.target, store())) {
      check(head.method != "POST" || early->status != 200);
      check_response(*early);
      return 0;
    }
    check(head.method == "POST" && head.target == "/upload/" + std::string(kSession));
    reader.read_body();
    feed_all();
  }

  if (reader.state() == RequestReader::State::kFailed) {
    check(reader.error().status == 400 || reader.error().status == 413);
    check(!reader.error().message.empty());
    check_response(text_response(reader.error().status, reader.error().message));
    return 0;
  }
  check(reader.state() == RequestReader::State::kDone);
  check(reader.request().body.size() <= kMaxBodyBytes);
  check(!reader.request().method.empty() && !reader.request().target.empty());

  Response r = respond(reader.request(), store());
  check_response(r);
  bool alive = store().with_session(kSession, [](std::vector<std::string>& images) {
    check(images.size() <= kMaxImages);
    for (const auto& i : images) check(i.starts_with("data:image/") && i.find(',') != i.npos);
  });
  check(alive);
  return 0;
}
