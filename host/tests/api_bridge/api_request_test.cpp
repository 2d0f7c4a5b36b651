// api_request through the command table against real servers on 127.0.0.1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <numeric>
#include <thread>

#include "core/api_bridge/admission.h"
#include "core/api_bridge/commands.h"
#include "core/task_pool.h"
#include "support/keepalive_http.h"
#include "support/loopback.h"

namespace verbix::api_bridge {
namespace {

using std::chrono::milliseconds;
using test::HttpResponse;
using test::KeepAliveHttpServer;
using test::RawRequest;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The reason phrase is always "Reason", so a test that expects "OK" or "Created" also proves that
// statusText comes from the status code and not from the server.
HttpResponse reply(int status, std::string body = {},
                   std::vector<std::pair<std::string, std::string>> headers = {}) {
  return HttpResponse{status, "Reason", std::move(headers), std::move(body)};
}

// Answers with the given statuses in turn (the last one repeats).
struct Script {
  // The list must not be empty, since next() indexes up to its size minus one.
  explicit Script(std::vector<int> statuses) : statuses(std::move(statuses)) {}
  HttpResponse next() {
    std::lock_guard lock(mutex);
    // Takes the current position and then advances it. With {503, 503, 200} the calls use indexes
    // 0, 1, 2, 2 and so on, and the body below sees the advanced count, so the third answer reads
    // "answer 3".
    int status = statuses[std::min(served++, statuses.size() - 1)];
    return reply(status, "answer " + std::to_string(served),
                 {{"Content-Type", "application/json"}});
  }
  std::vector<int> statuses;
  std::size_t served = 0;
  // Keeps picking a status and numbering the answer one step, should requests be handled at the
  // same time.
  std::mutex mutex;
};

// Matches the start of a header line. The default is case-sensitive, which lets a test prove that
// names were sent in lower case; checks for absence pass ignore_case so that no other spelling
// slips through.
bool has_line(const RawRequest& r, std::string_view prefix, bool ignore_case = false) {
  for (const auto& line : r.header_lines()) {
    if (line.size() < prefix.size()) continue;
    bool same = ignore_case ? strncasecmp(line.c_str(), prefix.data(), prefix.size()) == 0
                            : line.compare(0, prefix.size(), prefix) == 0;
    if (same) return true;
  }
  return false;
}

// Runs api_request through a real command table and a real client, replacing only the client's
// sleep and jitter. Each test gets a fresh client, so neither connections nor recorded waits carry
// over from another test.
class ApiRequestCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    register_commands(table);
    // Waits are recorded, not taken; zero jitter makes them exact.
    state.install(
        std::make_shared<ApiClient>(ApiClientOptions{.sleep =
                                                         [this](milliseconds d) {
                                                           std::lock_guard lock(mutex);
                                                           waits.push_back(d);
                                                         },
                                                     .jitter = [] { return std::uint64_t{0}; }}));
  }

  // Wraps the fields in the "input" argument the command expects and runs it on the calling thread
  // with the fixture's shared context.
  CommandResult call(json input) {
    return table.invoke("api_request", json{{"input", std::move(input)}}, ctx);
  }
  // Returns a copy made under the lock, because the sleep hook appends from whichever thread runs
  // the request.
  std::vector<milliseconds> recorded_waits() {
    std::lock_guard lock(mutex);
    return waits;
  }

  CommandTable table;
  ManagedState state;
  CommandContext ctx{.state = state};
  std::mutex mutex;
  std::vector<milliseconds> waits;
};

// Two busy answers are followed by a success, so the caller sees only the third answer. The waits
// double from 60 to 120 ms, and the unknown input key is ignored.
TEST_F(ApiRequestCommand, ReadOutlastsTwoBusyAnswers) {
  ASSERT_NE(table.find("api_request"), nullptr);
  EXPECT_TRUE(table.find("api_request")->async());

  Script script({503, 503, 200});
  KeepAliveHttpServer server([&](const RawRequest&) { return script.next(); });
  auto result = call({{"url", server.url("/api/health/live")}, {"unknownKey", 1}});
  ASSERT_TRUE(result.has_value()) << result.error();
  // Comparing the whole dump also fails on an extra or missing key. The content length of 8 is the
  // size of "answer 3".
  EXPECT_EQ(result->dump(),
            json({{"ok", true},
                  {"status", 200},
                  {"statusText", "OK"},
                  {"body", "answer 3"},
                  {"headers", {{"content-type", "application/json"}, {"content-length", "8"}}}})
                .dump());
  EXPECT_EQ(server.requests().size(), 3u);
  EXPECT_EQ(recorded_waits(), (std::vector<milliseconds>{milliseconds(60), milliseconds(120)}));
}

// A GET is tried three times for 408, 425, 429, 502, 503 and 504, and once for 500 and 404. Writes
// are sent once even for a status that a read would retry, since repeating one could apply it
// twice.
TEST_F(ApiRequestCommand, AttemptsByMethodAndStatus) {
  struct Case {
    const char* method;
    int status;
    std::size_t attempts;
  } cases[] = {{"GET", 503, 3},  {"get", 408, 3}, {"GET", 425, 3},   {"GET", 429, 3},
               {"GET", 502, 3},  {"GET", 504, 3}, {"GET", 500, 1},   {"GET", 404, 1},
               {"POST", 503, 1}, {"PUT", 429, 1}, {"PATCH", 502, 1}, {"DELETE", 504, 1}};
  for (const auto& c : cases) {
    // Waits add up over the life of the fixture, so each case must start from an empty list.
    waits.clear();
    // Declared before the server so that it is destroyed after it; the handler holds a reference
    // to the script.
    Script script({c.status});
    KeepAliveHttpServer server([&](const RawRequest&) { return script.next(); });
    auto result = call({{"url", server.url("/api/x")}, {"method", c.method}, {"body", "{}"}});
    ASSERT_TRUE(result.has_value()) << c.method << " " << c.status << ": " << result.error();
    // An HTTP error status is still a successful command result, with ok set to false. Only
    // refusals and transport failures come back as errors.
    EXPECT_EQ((*result)["ok"], false);
    EXPECT_EQ((*result)["status"], c.status);
    EXPECT_EQ(server.requests().size(), c.attempts) << c.method << " " << c.status;
    // There is a wait between attempts but none after the last: three attempts give two waits, one
    // attempt gives none.
    EXPECT_EQ(recorded_waits().size(), c.attempts - 1) << c.method << " " << c.status;
  }
}

// When no answer arrives the command itself fails. A POST gives up at once, while a GET goes
// through both waits first.
TEST_F(ApiRequestCommand, TransportFailures) {
  std::string nowhere = "http://127.0.0.1:" + std::to_string(test::unused_port()) + "/api/sales";
  auto post = call({{"url", nowhere}, {"method", "POST"}, {"body", "{}"}});
  ASSERT_FALSE(post.has_value());
  // Leaves out the first letter so that "Connect" and "connect" both match.
  EXPECT_THAT(post.error(), HasSubstr("onnect"));
  EXPECT_THAT(recorded_waits(), IsEmpty());

  auto get = call({{"url", nowhere}});
  ASSERT_FALSE(get.has_value());
  EXPECT_THAT(get.error(), HasSubstr("onnect"));
  EXPECT_EQ(recorded_waits().size(), 2u);

  // A body cut short is a transport error too, and a read tries again.
  waits.clear();
  // Announces 100 bytes but carries 10. The three requests are the first try and two repeats.
  test::HttpServer cut([](const test::HttpRequest&) {
    return HttpResponse{200, "OK", {{"Content-Length", "100"}}, "only ten.."};
  });
  auto short_body = call({{"url", cut.url("/api/x")}});
  ASSERT_FALSE(short_body.has_value());
  EXPECT_FALSE(short_body.error().empty());
  EXPECT_EQ(cut.requests().size(), 3u);
}

// Headers outside the allowed set are dropped silently, not refused, and the rest go out with
// lower-case names. A body given for a GET is dropped in the same way.
TEST_F(ApiRequestCommand, OnlyAllowedHeadersLeaveLowerCased) {
  KeepAliveHttpServer server([](const RawRequest&) { return reply(200); });
  auto result = call({{"url", server.url("/api/x")},
                      {"headers",
                       {{"X-Custom", "1"},
                        {"Authorization", "Bearer t"},
                        {"Accept", "application/json"},
                        {"X-Verbix-Admin-Approval", "ok"},
                        {"User-Agent", "page"}}},
                      {"body", "not for GET"}});
  ASSERT_TRUE(result.has_value()) << result.error();
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const RawRequest& r = requests[0];
  EXPECT_EQ(r.method(), "GET");
  EXPECT_EQ(r.target(), "/api/x");
  EXPECT_TRUE(has_line(r, "authorization: Bearer t"));
  EXPECT_TRUE(has_line(r, "accept: application/json"));
  EXPECT_TRUE(has_line(r, "x-verbix-admin-approval: ok"));
  // Neither the page's User-Agent nor one of the client's own may appear. The page's Accept must
  // replace the library's default, not join it, and the missing length and type show that the GET
  // carries no body.
  for (const char* absent :
       {"x-custom", "user-agent", "content-length", "content-type", "accept: */*"})
    EXPECT_FALSE(has_line(r, absent, true)) << absent;
  EXPECT_EQ(r.body, "");
}

// Sends six requests one after another: four methods with a small JSON body, a large POST without
// a content type, and a DELETE without a body. The checks below rely on that order.
TEST_F(ApiRequestCommand, WritesSendTheBodyAsIs) {
  KeepAliveHttpServer server([](const RawRequest&) { return reply(201); });
  std::string large(5000, 'x');  // past the size where libcurl would ask to continue
  for (const char* method : {"POST", "PUT", "PATCH", "DELETE"}) {
    auto result = call({{"url", server.url("/api/x")},
                        {"method", method},
                        {"headers", {{"Content-Type", "application/json"}}},
                        {"body", "{\"a\":1}"}});
    ASSERT_TRUE(result.has_value()) << method << ": " << result.error();
    EXPECT_EQ((*result)["statusText"], "Created");
  }
  ASSERT_TRUE(
      call({{"url", server.url("/api/x")}, {"method", "post"}, {"body", large}}).has_value());
  // A write does not need a body; this one must arrive as a DELETE with an empty one.
  ASSERT_TRUE(call({{"url", server.url("/api/x")}, {"method", "DELETE"}}).has_value());

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 6u);
  const char* methods[] = {"POST", "PUT", "PATCH", "DELETE"};
  // The first four requests line up with the methods array; indexes 4 and 5 are the large POST and
  // the bare DELETE.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(requests[i].method(), methods[i]);
    EXPECT_EQ(requests[i].body, "{\"a\":1}");
    EXPECT_TRUE(has_line(requests[i], "content-type: application/json"));
  }
  // No content type made up by the client, no waiting for a go-ahead.
  EXPECT_EQ(requests[4].body, large);
  EXPECT_FALSE(has_line(requests[4], "content-type", true));
  EXPECT_FALSE(has_line(requests[4], "expect", true));
  EXPECT_EQ(requests[5].method(), "DELETE");
  EXPECT_EQ(requests[5].body, "");
}

// The server sends "Привет" as six windows-1251 bytes, and the result holds it as UTF-8 while
// content-length stays at the 6 bytes received. Of the repeated X-Dup the last value wins, and
// X-Name is left out because its value is not plain ASCII. Status 299 has no standard phrase, so
// its text is empty.
TEST_F(ApiRequestCommand, ResultFromStatusHeadersAndCharset) {
  struct Case {
    int status;
    const char* status_text;
    bool ok;
  } cases[] = {{200, "OK", true},
               {201, "Created", true},
               {299, "", true},
               {404, "Not Found", false},
               {503, "Service Unavailable", false}};
  for (const auto& c : cases) {
    KeepAliveHttpServer server([&](const RawRequest&) {
      return reply(c.status, "\xCF\xF0\xE8\xE2\xE5\xF2",
                   {{"Content-Type", "text/plain; charset=windows-1251"},
                    {"X-Dup", "1"},
                    {"x-dup", "2"},
                    {"X-Name", "caf\xC3\xA9"}});
    });
    // A POST keeps the 503 case to a single request; a GET would be retried.
    auto result = call({{"url", server.url("/api/x")}, {"method", "POST"}});
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ((*result)["ok"], c.ok) << c.status;
    EXPECT_EQ((*result)["status"], c.status);
    EXPECT_EQ((*result)["statusText"], c.status_text) << c.status;
    EXPECT_EQ((*result)["body"], "Привет");
    EXPECT_EQ((*result)["headers"], (json{{"content-type", "text/plain; charset=windows-1251"},
                                          {"x-dup", "2"},
                                          {"content-length", "6"}}));
  }
}

// The server is really listening, so a connection count of zero proves that the refusal came
// before any connection was opened. The two method cases use an address that would otherwise be
// admitted.
TEST_F(ApiRequestCommand, RefusedRequestsNeverReachTheNetwork) {
  KeepAliveHttpServer server([](const RawRequest&) { return reply(200); });
  std::string port = std::to_string(server.port());
  struct Case {
    json input;
    std::string_view error;
  } cases[] = {
      {{{"url", "   "}}, kUrlRequired},
      {{{"url", "ftp://127.0.0.1:" + port + "/api/x"}}, kUrlNotAllowed},
      {{{"url", "http://127.0.0.1:" + port + "/apix"}}, kUrlNotAllowed},
      {{{"url", "http://127.0.0.1:" + port + "/api/../admin"}}, kUrlNotAllowed},
      {{{"url", "http://localhost:5180/api/x"}}, kUrlNotAllowed},
      {{{"url", "http://127.0.0.1:" + port + "/api/x"}, {"method", "HEAD"}}, kMethodNotAllowed},
      {{{"url", "http://127.0.0.1:" + port + "/api/x"}, {"method", "OPTIONS"}}, kMethodNotAllowed},
  };
  for (const auto& c : cases) {
    auto result = call(c.input);
    ASSERT_FALSE(result.has_value()) << c.input.dump();
    EXPECT_EQ(result.error(), c.error) << c.input.dump();
  }
  EXPECT_EQ(server.connections(), 0);
}

// Input of the wrong shape fails before the network is touched, and the error names both the
// command and the path of the offending field. A header with a null value is an error too, not the
// same as an absent header.
TEST_F(ApiRequestCommand, UnreadableInputFailsBeforeAnything) {
  KeepAliveHttpServer server([](const RawRequest&) { return reply(200); });
  std::string url = server.url("/api/x");
  struct Case {
    json args;
    const char* names;
  } cases[] = {
      {json::object(), "input"},
      {{{"input", "x"}}, "input"},
      {{{"input", json::object()}}, "input.url"},
      {{{"input", {{"url", 5}}}}, "input.url"},
      {{{"input", {{"url", url}, {"method", 1}}}}, "input.method"},
      {{{"input", {{"url", url}, {"headers", "x"}}}}, "input.headers"},
      {{{"input", {{"url", url}, {"headers", {{"Accept", 1}}}}}}, "input.headers.Accept"},
      {{{"input", {{"url", url}, {"headers", {{"Accept", nullptr}}}}}}, "input.headers.Accept"},
      {{{"input", {{"url", url}, {"body", json::object()}}}}, "input.body"},
  };
  for (const auto& c : cases) {
    // Calls the table directly because call() would always supply the "input" argument that the
    // first case leaves out.
    auto result = table.invoke("api_request", c.args, ctx);
    ASSERT_FALSE(result.has_value()) << c.args.dump();
    EXPECT_THAT(result.error(), HasSubstr("api_request")) << c.args.dump();
    EXPECT_THAT(result.error(), HasSubstr(c.names)) << c.args.dump();
  }
  EXPECT_EQ(server.connections(), 0);
}

// Five calls in a row over one connection: the client lives in the managed state and must keep its
// connection open between commands.
TEST_F(ApiRequestCommand, ConnectionsAreReusedAcrossCalls) {
  KeepAliveHttpServer server([](const RawRequest&) { return reply(200, "{}"); });
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(call({{"url", server.url("/api/x")}}).has_value());
  EXPECT_EQ(server.connections(), 1);
}

// The server echoes the path as the body, so an answer handed to the wrong call shows up as the
// wrong number. The 24 calls run on four threads and share one client.
TEST_F(ApiRequestCommand, OverlappingCallsEachGetTheirOwnAnswer) {
  KeepAliveHttpServer server([](const RawRequest& r) { return reply(200, r.target()); });
  TaskPool pool(4);
  std::vector<std::future<CommandResult>> results;
  for (int i = 0; i < 24; ++i) {
    // A packaged_task can only be moved; holding it by shared pointer gives the pool a lambda that
    // can be copied.
    auto task = std::make_shared<std::packaged_task<CommandResult()>>([this, &server, i] {
      // Each task has its own context, but all of them refer to the same state and so to the same
      // client.
      CommandContext own{.state = state};
      json args = {{"input", {{"url", server.url("/api/n/" + std::to_string(i))}}}};
      return table.invoke("api_request", args, own);
    });
    results.push_back(task->get_future());
    pool.post([task] { (*task)(); });
  }
  for (int i = 0; i < 24; ++i) {
    auto r = results[static_cast<std::size_t>(i)].get();
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ((*r)["body"], "/api/n/" + std::to_string(i));
  }
  EXPECT_LE(server.connections(), 8);
}

// Each redirect target must pass the same admission as a direct request. The server offers allowed
// and forbidden targets, another origin, a 303 after a POST and an endless loop; its request log
// then shows what was really sent.
TEST_F(ApiRequestCommand, RedirectsAreAdmittedHopByHop) {
  std::string self;
  KeepAliveHttpServer server([&](const RawRequest& r) {
    std::string t = r.target();
    if (t == "/api/old") return reply(302, "", {{"Location", "/api/new"}});
    if (t == "/api/away") return reply(302, "", {{"Location", self + "/admin"}});
    if (t == "/api/port") return reply(307, "", {{"Location", "http://127.0.0.1:5180/api/x"}});
    if (t == "/api/cross")
      return reply(307, "",
                   {{"Location", self.substr(0, 7) + "localhost" + self.substr(16) + "/api/new"}});
    if (t == "/api/post") return reply(303, "", {{"Location", "/api/new"}});
    if (t == "/api/loop") return reply(302, "", {{"Location", "/api/loop"}});
    return reply(200, "at " + t);
  });
  // The port is known only once the server runs. The handler captured this string by reference, so
  // it must be filled in before the first call.
  self = "http://127.0.0.1:" + std::to_string(server.port());

  auto moved = call({{"url", self + "/api/old"}});
  ASSERT_TRUE(moved.has_value()) << moved.error();
  EXPECT_EQ((*moved)["body"], "at /api/new");

  // The first hop is admitted and answered; it is the target, by its path or its port, that is
  // refused, with the same error a direct request would get.
  for (const char* path : {"/api/away", "/api/port"}) {
    auto away = call({{"url", self + path}});
    ASSERT_FALSE(away.has_value()) << path;
    EXPECT_EQ(away.error(), kUrlNotAllowed);
  }

  auto cross = call({{"url", self + "/api/cross"}, {"headers", {{"Authorization", "Bearer t"}}}});
  ASSERT_TRUE(cross.has_value()) << cross.error();

  auto post = call({{"url", self + "/api/post"},
                    {"method", "POST"},
                    {"headers", {{"Content-Type", "application/json"}}},
                    {"body", "{}"}});
  ASSERT_TRUE(post.has_value()) << post.error();

  auto loop = call({{"url", self + "/api/loop"}});
  ASSERT_FALSE(loop.has_value());
  EXPECT_THAT(loop.error(), HasSubstr("redirects"));

  std::vector<std::string> seen;
  for (const auto& r : server.requests()) seen.push_back(r.method() + " " + r.target());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "GET /admin"), 0);
  // The first request and ten followed redirects make eleven; the next redirect ends in the error.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "GET /api/loop"), 11);

  auto requests = server.requests();
  // Gives the index of the first matching request at or after the given one, or the size of the
  // log when there is none. Checking that index plus one against the size therefore catches both a
  // missing request and a missing follow-up.
  auto find = [&](const std::string& what, std::size_t from) {
    for (std::size_t i = from; i < requests.size(); ++i)
      if (requests[i].method() + " " + requests[i].target() == what) return i;
    return requests.size();
  };
  // The calls ran one after another, so the entry right after the redirected request is its next
  // hop.
  std::size_t c1 = find("GET /api/cross", 0);
  ASSERT_LT(c1 + 1, requests.size());
  EXPECT_TRUE(has_line(requests[c1], "authorization: Bearer t"));
  EXPECT_EQ(requests[c1 + 1].target(), "/api/new");
  EXPECT_FALSE(has_line(requests[c1 + 1], "authorization", true));  // another origin

  std::size_t p1 = find("POST /api/post", 0);
  ASSERT_LT(p1 + 1, requests.size());
  // A 303 turns the POST into a GET, which must lose the body and the content type that described
  // it.
  EXPECT_EQ(requests[p1 + 1].method() + " " + requests[p1 + 1].target(), "GET /api/new");
  EXPECT_EQ(requests[p1 + 1].body, "");
  EXPECT_FALSE(has_line(requests[p1 + 1], "content-type", true));
}

// A runaway answer must not take the till's memory: the default client stops
// reading past its limit, announced or not, and a read does not try again.
TEST_F(ApiRequestCommand, OversizedAnswerIsCutOffWithAClearMessage) {
  // One byte over the limit, the smallest answer that has to be refused.
  KeepAliveHttpServer huge(
      [](const RawRequest&) { return reply(200, std::string(kMaxAnswerBytes + 1, 'x')); });
  auto result = call({{"url", huge.url("/api/sync/pull")}});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Ответ сервера больше 64 МиБ, запрос прерван");
  EXPECT_EQ(huge.requests().size(), 1u);
  EXPECT_THAT(recorded_waits(), IsEmpty());
}

// The limit is inclusive: 4096 bytes pass and 4097 fail. The small limit keeps the answers small,
// and the message follows it, giving 4 КиБ here where the default gives 64 МиБ.
TEST(ApiRequestAnswerLimit, HoldsForAnnouncedAndStreamedAnswers) {
  constexpr std::uint64_t kLimit = 4096;
  // The sleep does nothing, so an unwanted retry would show in the request count without slowing
  // the test.
  ApiClient client({.sleep = [](milliseconds) {}, .max_answer_bytes = kLimit});
  // Encodes the body as a single chunk, its size in hexadecimal, followed by the empty chunk that
  // ends the answer. For 4097 bytes the size line is "1001". No total length is announced, so the
  // client can notice the excess only while reading.
  auto chunked = [](const std::string& body) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%zx", body.size());
    return std::string(hex) + "\r\n" + body + "\r\n0\r\n\r\n";
  };
  struct Case {
    const char* what;
    HttpResponse answer;
    bool fits;
  };
  const Case cases[] = {
      {"at the limit", {.body = std::string(kLimit, 'a')}, true},
      {"announced past it", {.body = std::string(kLimit + 1, 'a')}, false},
      {"streamed past it",
       {.headers = {{"Transfer-Encoding", "chunked"}},
        .body = chunked(std::string(kLimit + 1, 'a'))},
       false},
  };
  for (const auto& c : cases) {
    test::HttpServer server([&](const test::HttpRequest&) { return c.answer; });
    auto result = client.send({.url = server.url("/api/x")});
    if (c.fits) {
      ASSERT_TRUE(result.has_value()) << c.what << ": " << result.error();
      EXPECT_EQ((*result)["body"].get<std::string>().size(), kLimit) << c.what;
    } else {
      ASSERT_FALSE(result.has_value()) << c.what;
      EXPECT_EQ(result.error(), "Ответ сервера больше 4 КиБ, запрос прерван") << c.what;
      EXPECT_EQ(server.requests().size(), 1u) << c.what;
    }
  }
}

// Uses the client's own jitter and a hook that really sleeps, which the fixture avoids. The waits
// can then only be checked against ranges.
TEST(ApiRequestRealWaits, BackOffIsReallyTaken) {
  std::vector<milliseconds> waits;
  ApiClient client({.sleep = [&](milliseconds d) {
    waits.push_back(d);
    std::this_thread::sleep_for(d);
  }});
  Script script({503, 503, 200});
  KeepAliveHttpServer server([&](const RawRequest&) { return script.next(); });
  auto url = admit_url(server.url("/api/x"));
  ASSERT_TRUE(url.has_value());
  auto start = std::chrono::steady_clock::now();
  auto result = client.send({.url = url->request_url()});
  auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ((*result)["status"], 200);
  ASSERT_EQ(waits.size(), 2u);
  // The lower bounds are the waits without jitter, 60 and 120 ms; jitter may only lengthen them,
  // up to 200 and 400 ms.
  EXPECT_GE(waits[0], milliseconds(60));
  EXPECT_LE(waits[0], milliseconds(200));
  EXPECT_GE(waits[1], milliseconds(120));
  EXPECT_LE(waits[1], milliseconds(400));
  // Proves that the client sleeps before it answers, so the call lasts at least as long as both
  // waits together.
  EXPECT_GE(elapsed, waits[0] + waits[1]);
}

}  // namespace
}  // namespace verbix::api_bridge
