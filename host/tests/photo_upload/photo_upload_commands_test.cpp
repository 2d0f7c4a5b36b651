/*
 * Drives phone photo uploads from both ends: commands start a session and collect its images,
 * while raw HTTP requests over loopback play the phone. Both sides meet in one PhotoUploadState,
 * installed for each test with an injected clock and a short read timeout. Most tests start a
 * session, send requests to its /upload/ path and then check the exact answer, what consume
 * returns and whether the server still serves afterwards.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <regex>
#include <system_error>
#include <thread>

#include "core/photo_upload/commands.h"
#include "core/photo_upload/lan_address.h"
#include "core/photo_upload/photo_upload_state.h"
#include "loopback_client.h"

namespace verbix::photo_upload {
namespace {

using test::exchange;
using test::LoopbackClient;
using test::parse_response;

// The number tells the images apart, so that a test can check which ones were kept and in what
// order.
std::string img(int n) {
  return "data:image/jpeg;base64,/9j/" + std::to_string(n);
}

// Gives the whole expected head, so header order and spelling are pinned as well. It ends without
// a line break because parse_response cuts the head off before the blank line.
std::string head_for(int status_line_code, std::string_view reason, std::string_view type,
                     std::size_t length) {
  return "HTTP/1.1 " + std::to_string(status_line_code) + " " + std::string(reason) +
         "\r\nContent-Type: " + std::string(type) +
         "\r\nContent-Length: " + std::to_string(length) +
         "\r\nAccess-Control-Allow-Origin: *\r\nAccess-Control-Allow-Headers: content-type"
         "\r\nAccess-Control-Allow-Methods: GET,POST,OPTIONS\r\nConnection: close";
}

// The length is the byte count of the body, as Content-Length requires, also for text that is not
// ASCII.
std::string post(const std::string& id, const std::string& body) {
  return "POST /upload/" + id + " HTTP/1.1\r\nHost: till\r\nContent-Type: application/json\r\n" +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string get(const std::string& id) {
  return "GET /upload/" + id + " HTTP/1.1\r\nHost: till\r\n\r\n";
}

struct PhotoUpload : ::testing::Test {
  std::atomic<std::int64_t> elapsed_s{0};  // the injected clock, read from server threads too
  // Fixed once per test, so the server's time moves only when a test changes elapsed_s.
  const std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
  // Declared after elapsed_s and epoch, so it is destroyed before them; the clock installed in it
  // reads both through the captured this.
  ManagedState state;
  CommandTable table;
  CommandContext ctx{.state = state};

  void SetUp() override {
    ::setenv("PHOTO_UPLOAD_HOST", "127.0.0.1", 1);
    register_commands(table);
    // The 3 second read timeout lets the stalled-peer test get its answer well within the 10
    // seconds that read_to_end allows.
    state.install(std::make_shared<PhotoUploadState>(PhotoUploadOptions{
        .clock = [this] { return epoch + std::chrono::seconds(elapsed_s.load()); },
        // LAN discovery here only ever sees loopback, whatever the machine has.
        .lan_probe_address = "127.0.0.1",
        .limits = {.read_timeout = std::chrono::seconds(3)}}));
  }
  // The variable belongs to the process, so it would otherwise leak into later tests.
  void TearDown() override { ::unsetenv("PHOTO_UPLOAD_HOST"); }

  CommandResult invoke(std::string_view name, const json& args = json::object()) {
    return table.invoke(name, args, ctx);
  }
  // A failed start is recorded as a test failure and gives a null json, on which reading the id
  // then throws.
  json start() {
    auto r = invoke("photo_upload_start");
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
    return r.value_or(json());
  }
  // value() throws if the command fails, so this suits only calls expected to succeed. A null
  // result means that there is nothing to hand over.
  json consume(const std::string& id) {
    return invoke("photo_upload_consume", {{"sessionId", id}}).value();
  }
  // Asks for the server's port anew on every use, relying on ensure_server to keep to the one
  // already running.
  std::uint16_t port() { return state.get<PhotoUploadState>().ensure_server().value(); }
};

TEST_F(PhotoUpload, StartsSessionsWithFreshIdsOnOneServer) {
  std::vector<std::string> names;
  for (const auto& c : table.commands()) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"photo_upload_start", "photo_upload_consume"}));

  json a = start(), b = start();
  const std::regex uuid4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (const json& s : {a, b}) {
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s.begin().key(), "id");  // keys in contract order
    std::string id = s["id"];
    EXPECT_TRUE(std::regex_match(id, uuid4)) << id;
    // Both URLs must carry the port that port() reports, which shows that the two sessions share
    // one server.
    EXPECT_EQ(s["url"], "http://127.0.0.1:" + std::to_string(port()) + "/upload/" + id);
  }
  EXPECT_NE(a["id"], b["id"]);
}

TEST_F(PhotoUpload, AdvertisedHostComesFromTheEnvironmentOrTheLan) {
  ::setenv("PHOTO_UPLOAD_HOST", "  192.168.0.50 \t", 1);
  json s = start();
  // Blanks around the configured host are trimmed, and the address need not belong to this
  // machine.
  EXPECT_TRUE(s["url"].get<std::string>().starts_with("http://192.168.0.50:")) << s["url"];

  // Blank means unset: the LAN address is looked up, and loopback is no LAN.
  ::setenv("PHOTO_UPLOAD_HOST", "   ", 1);
  auto r = invoke("photo_upload_start");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), kNoLanError);
}

TEST(PhotoLanAddress, OnlyNonLoopbackIpv4IsOffered) {
  auto v4 = [](const char* text) {
    sockaddr_storage s{};
    auto& in = reinterpret_cast<sockaddr_in&>(s);
    in.sin_family = AF_INET;
    ::inet_pton(AF_INET, text, &in.sin_addr);
    return s;
  };
  sockaddr_storage v6{};
  v6.ss_family = AF_INET6;
  EXPECT_EQ(usable_lan_address(v4("192.168.1.20")), "192.168.1.20");
  EXPECT_EQ(usable_lan_address(v4("10.0.0.7")), "10.0.0.7");
  for (const auto& s : {v4("127.0.0.1"), v4("127.9.9.9"), v6})
    EXPECT_EQ(usable_lan_address(s).error(), kNoLanError);
  EXPECT_EQ(lan_address("127.0.0.1").error(), kNoLanError);
}

TEST_F(PhotoUpload, PageIsServedWithTheSessionIdAndExactHead) {
  std::string id = start()["id"];
  auto r = exchange(port(), get(id));
  EXPECT_EQ(r.head, head_for(200, "OK", "text/html; charset=utf-8", r.body.size()));
  // The id must appear inside the quoted upload path, and the check below makes sure that no
  // placeholder is left in the page.
  EXPECT_NE(r.body.find("'/upload/" + id + "'"), std::string::npos);
  EXPECT_EQ(r.body.find("__SESSION_ID__"), std::string::npos);

  auto options = exchange(port(), "OPTIONS /upload/" + id + " HTTP/1.1\r\n\r\n");
  EXPECT_EQ(options.head, head_for(204, "No Content", "text/plain; charset=utf-8", 0));
  EXPECT_EQ(options.body, "");
}

TEST_F(PhotoUpload, SixImagesAreKeptToThreeAndConsumedOnce) {
  std::string id = start()["id"];
  // Asking before anything has arrived gives null and does not end the session: the upload below
  // is still accepted.
  EXPECT_TRUE(consume(id).is_null());
  json body = {{"imageDataUrls", {img(1), img(2), img(3), img(4), img(5), img(6)}}};
  auto r = exchange(port(), post(id, body.dump()));
  // 11 is the length of {"ok":true}.
  EXPECT_EQ(r.head, head_for(200, "OK", "application/json; charset=utf-8", 11));
  EXPECT_EQ(r.body, R"({"ok":true})");

  // Blanks around the id are forgiven.
  EXPECT_EQ(consume("  " + id + " ").dump(),
            json({{"imageDataUrl", img(1)}, {"imageDataUrls", {img(1), img(2), img(3)}}}).dump());
  // Handing over the images ends the session, so a second consume gives null and the page is gone
  // for the phone too.
  EXPECT_TRUE(consume(id).is_null());
  EXPECT_EQ(exchange(port(), get(id)).body, "Session not found");

  std::string single = start()["id"];
  exchange(port(), post(single, json{{"imageDataUrl", img(9)}}.dump()));
  // An upload with the single key comes back in both forms, the list holding that one image.
  EXPECT_EQ(consume(single), (json{{"imageDataUrl", img(9)}, {"imageDataUrls", {img(9)}}}));
}

TEST_F(PhotoUpload, TextDataUrlIsNotAnImage) {
  std::string id = start()["id"];
  // The base64 is well formed, so it is the media type text/plain that gets the upload refused.
  auto r = exchange(port(), post(id, R"({"imageDataUrl":"data:text/plain;base64,aGVsbG8="})"));
  EXPECT_EQ(r.head, head_for(400, "Bad Request", "text/plain; charset=utf-8", 13));
  EXPECT_EQ(r.body, "Invalid image");
  EXPECT_TRUE(consume(id).is_null());
}

TEST_F(PhotoUpload, OversizedUploadIsRefusedBeforeItsBody) {
  std::string id = start()["id"];
  LoopbackClient c(port());
  // Only the head goes out; the connection stays open for sending.
  c.send("POST /upload/" + id + " HTTP/1.1\r\nContent-Length: 18874369\r\n\r\n");
  // 18874369 is 18 * 1024 * 1024 + 1, one byte over the limit. As no body follows and the stream
  // stays open, the server has to refuse on the declared length alone.
  auto r = parse_response(c.read_to_end());
  // 60 counts bytes: 27 Cyrillic letters of two bytes make 54, plus 4 spaces and 2 digits.
  EXPECT_EQ(r.head, head_for(413, "Payload Too Large", "text/plain; charset=utf-8", 60));
  EXPECT_EQ(r.body, "изображения превышают лимит 18 МБ");
  // A refused upload leaves the session open, so the phone can try again.
  EXPECT_EQ(exchange(port(), get(id)).status, 200);
}

TEST_F(PhotoUpload, SessionsExpireAfterFifteenMinutes) {
  std::string id = start()["id"];
  exchange(port(), post(id, json{{"imageDataUrl", img(1)}}.dump()));
  // Fifteen minutes are 900 seconds, checked one second on either side. The page request at 899
  // does not prolong the session: it is gone at 901, together with its uploaded image.
  elapsed_s = 899;
  EXPECT_EQ(exchange(port(), get(id)).status, 200);
  elapsed_s = 901;
  auto r = exchange(port(), get(id));
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "Session not found");
  EXPECT_TRUE(consume(id).is_null());
  // A session started now lives on its own clock.
  std::string fresh = start()["id"];
  EXPECT_EQ(exchange(port(), get(fresh)).status, 200);
}

TEST_F(PhotoUpload, StalledPeerNeitherBlocksOthersNorStaysForever) {
  std::string id = start()["id"];
  LoopbackClient stalled(port());
  // The head breaks off in the middle of a header and the stream is not half-closed, so the server
  // can only wait.
  stalled.send("GET /upload/" + id + " HTTP/1.1\r\nHost:");
  // Served while the stalled one is still waiting for its head.
  EXPECT_EQ(exchange(port(), get(id)).status, 200);
  // Waits 0 ms, so it only asks whether an answer is there already. The request above must finish
  // within the 3 second read timeout for this to hold.
  EXPECT_FALSE(stalled.has_answer());
  auto r = parse_response(stalled.read_to_end());
  EXPECT_EQ(r.status, 400);
  // EAGAIN is what a socket read reports when its receive timeout runs out; its system text is
  // sent as the body.
  EXPECT_EQ(r.body, std::system_category().message(EAGAIN));
}

TEST_F(PhotoUpload, BrokenRequestsAreAnsweredAndTheServerCarriesOn) {
  std::string id = start()["id"];
  struct Case {
    std::string raw;
    int status;
    std::string body;
  };
  // exchange() half-closes after sending, so cut-off requests meet the end of the stream, not the
  // read timeout. The body {"a": is exactly the 5 bytes announced, so it arrives whole and fails
  // only as JSON. "2x" shows that a length which merely starts with a digit is refused.
  const Case cases[] = {
      {"POST /upload/" + id + " HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"imageDa", 400,
       "тело HTTP-запроса оборвано"},
      {"GET /upload/" + id + " HTTP/1.1\r\nHost: x\r\n", 400, "неполный HTTP-запрос"},
      {"", 400, "неполный HTTP-запрос"},
      {"\r\n\r\n", 400, "нет строки запроса"},
      {"GET /upload/" + id + " HTTP/1.1\r\nX: " + std::string(70000, 'a'), 400,
       "HTTP-заголовки слишком велики"},
      {"POST /upload/" + id + " HTTP/1.1\r\nContent-Length: 2x\r\n\r\n{}", 400,
       "некорректный Content-Length"},
      {"POST /upload/" + id + " HTTP/1.1\r\nContent-Length: 5\r\n\r\n{\"a\":", 400,
       "Invalid request"},
      {"DELETE /upload/" + id + " HTTP/1.1\r\n\r\n", 405, "Method not allowed"},
      {"GET /upload/" + id + "/x HTTP/1.1\r\n\r\n", 404, "Not found"},
  };
  for (const auto& c : cases) {
    auto r = exchange(port(), c.raw);
    EXPECT_EQ(r.status, c.status) << c.raw.substr(0, 60);
    EXPECT_EQ(r.body, c.body) << c.raw.substr(0, 60);
  }
  // The same session still answers, so none of the requests above ended it or stopped the server.
  EXPECT_EQ(exchange(port(), get(id)).status, 200);
}

TEST_F(PhotoUpload, RunningOutOfDescriptorsDoesNotStopTheServer) {
  std::string id = start()["id"];
  // Connected while descriptors are still free, since the client socket needs one itself.
  LoopbackClient waiting(port());
  waiting.send(get(id));
  waiting.finish_sending();

  // Leave the process no free descriptor, so the server's accept fails for a while.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit tight = old;
  // Only the soft limit is lowered, so it can be raised again without privileges. A limit of 64
  // also keeps the filling loop short.
  tight.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<UniqueFd> fillers;
  // Copies descriptor 0 until dup fails; the UniqueFd entries own the copies, so clearing the
  // vector gives them back.
  for (int fd; (fd = ::dup(0)) >= 0;) fillers.emplace_back(fd);
  // Saved at once, because later calls may overwrite errno.
  int exhausted = errno;
  // Keeps the shortage up long enough for the server to run into it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  fillers.clear();
  ::setrlimit(RLIMIT_NOFILE, &old);
  // Checked only after the limit is restored, because a failed ASSERT returns from the test and
  // would leave the process short of descriptors.
  ASSERT_EQ(exhausted, EMFILE);

  // The connection made before the shortage must still get its page, and the next line shows that
  // new ones are accepted again.
  EXPECT_EQ(parse_response(waiting.read_to_end()).status, 200);
  EXPECT_EQ(exchange(port(), get(id)).status, 200);
}

TEST_F(PhotoUpload, ConsumeNeedsASessionIdString) {
  // A missing or numeric id is an error of the call, while a string that names no session is a
  // normal answer of null.
  EXPECT_FALSE(invoke("photo_upload_consume").has_value());
  EXPECT_FALSE(invoke("photo_upload_consume", {{"sessionId", 5}}).has_value());
  EXPECT_TRUE(consume("never-issued").is_null());
}

}  // namespace
}  // namespace verbix::photo_upload
