/*
 * Checks the steps between a received upload request and the bytes sent back: extracting images
 * from a JSON body, choosing a response by method, path and session, and writing that response as
 * HTTP. images_from_body() yields either a list of images or a ready error response, so the tests
 * look at which alternative came back. The routing tests share a fixture whose session store links
 * one call to the next: an upload fills a session and consume() empties it. The store's expiry is
 * tested separately with a clock the test moves by hand.
 */
#include "core/photo_upload/router.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "core/photo_upload/upload_payload.h"
#include "support/child_process.h"

namespace verbix::photo_upload {
namespace {

using Images = std::vector<std::string>;

// The number at the end tells images apart, so the comparisons below can see order and selection
// and not just how many were kept.
std::string img(int n) {
  return "data:image/png;base64,AAA" + std::to_string(n);
}

TEST(PhotoUploadBody, KeepsTheFirstThreeImagesInOrder) {
  struct Case {
    const char* what;
    nlohmann::json body;
    Images expected;
  };
  // nlohmann::json sorts object keys, so dump() puts "imageDataUrl" before "imageDataUrls"
  // whatever order a case is written in. In the skipping case, three of the first five entries are
  // invalid; if they counted towards the limit of three, img(1) alone would be left.
  const Case cases[] = {
      {"six kept to three",
       {{"imageDataUrls", {img(1), img(2), img(3), img(4), img(5), img(6)}}},
       {img(1), img(2), img(3)}},
      {"single image accepted as a list of one", {{"imageDataUrl", img(7)}}, {img(7)}},
      {"invalid entries skipped, not counted",
       {{"imageDataUrls",
         {"data:text/plain,x", img(1), "data:image/png", img(2), "", img(3), img(4)}}},
       {img(1), img(2), img(3)}},
      {"the list wins over the single image",
       {{"imageDataUrl", img(9)}, {"imageDataUrls", {img(1)}}},
       {img(1)}},
      {"null list falls back to the single image",
       {{"imageDataUrls", nullptr}, {"imageDataUrl", img(2)}},
       {img(2)}},
      {"unknown keys ignored", {{"imageDataUrls", {img(1)}}, {"extra", 1}}, {img(1)}},
      {"unknown keys may nest",
       {{"x", {{"y", {1, {{"z", nullptr}}}}}}, {"imageDataUrl", img(3)}},
       {img(3)}},
  };
  for (const auto& c : cases) {
    auto got = images_from_body(c.body.dump());
    ASSERT_TRUE(std::holds_alternative<Images>(got)) << c.what;
    EXPECT_EQ(std::get<Images>(got), c.expected) << c.what;
  }
}

// As in a parsed object, the last of a repeated key counts.
TEST(PhotoUploadBody, RepeatedKeyReplacesTheEarlierOne) {
  // The body is put together as text because a json object cannot hold the same key twice.
  auto got = images_from_body(R"({"imageDataUrls":[")" + img(4) + R"("],"imageDataUrls":[")" +
                              img(5) + R"("]})");
  ASSERT_TRUE(std::holds_alternative<Images>(got));
  EXPECT_EQ(std::get<Images>(got), Images{img(5)});
  // The repeated key holds null this time, which wipes the earlier list and lets the single image
  // be used, just as if no list had been sent.
  got = images_from_body(R"({"imageDataUrls":[")" + img(4) + R"("],"imageDataUrls":null,)" +
                         R"("imageDataUrl":")" + img(6) + R"("})");
  ASSERT_TRUE(std::holds_alternative<Images>(got));
  EXPECT_EQ(std::get<Images>(got), Images{img(6)});
}

TEST(PhotoUploadBody, RefusesBodiesThatAreNotUploadsOrHoldNoImage) {
  struct Case {
    const char* what;
    std::string body;
    const char* answer;
  };
  // "Invalid request" answers a body that does not parse or has a known key of the wrong type,
  // even when the other key holds a good image. "Invalid image" answers a well-formed body that
  // yields no image. An empty list still wins over the single image, unlike the null list accepted
  // above.
  const Case cases[] = {
      {"not JSON", "{imageDataUrl:", "Invalid request"},
      {"empty body", "", "Invalid request"},
      {"not an object", "[\"data:image/png,x\"]", "Invalid request"},
      {"list of numbers", R"({"imageDataUrls":[1]})", "Invalid request"},
      {"list is a string", R"({"imageDataUrls":"data:image/png,x"})", "Invalid request"},
      {"single image of the wrong type",
       R"({"imageDataUrls":["data:image/png,x"],"imageDataUrl":5})", "Invalid request"},
      {"invalid UTF-8", "{\"imageDataUrl\":\"data:image/png,\xff\"}", "Invalid request"},
      {"text/plain only", R"({"imageDataUrl":"data:text/plain;base64,aGk="})", "Invalid image"},
      {"no comma", R"({"imageDataUrls":["data:image/png;base64"]})", "Invalid image"},
      {"empty list, single image ignored",
       R"({"imageDataUrls":[],"imageDataUrl":"data:image/png,x"})", "Invalid image"},
      {"no image keys", "{}", "Invalid image"},
      {"prefix case matters", R"({"imageDataUrl":"DATA:IMAGE/PNG,x"})", "Invalid image"},
  };
  for (const auto& c : cases) {
    auto got = images_from_body(c.body);
    ASSERT_TRUE(std::holds_alternative<Response>(got)) << c.what;
    EXPECT_EQ(std::get<Response>(got).status, 400) << c.what;
    EXPECT_EQ(std::get<Response>(got).body, c.answer) << c.what;
  }
}

// What reading a body may cost is capped: nesting and the number of values.
TEST(PhotoUploadBody, BodiesPastTheCapsAreNotUploads) {
  // nested(3) ends in `"x":[[]]`: the object is the first level and the two lists are the others.
  // A depth of 0 would wrap around in `depth - 1`, so callers pass at least 1.
  auto nested = [](std::size_t depth) {  // `depth` levels in all, the body's own included
    return "{\"imageDataUrl\":\"" + img(1) + "\",\"x\":" + std::string(depth - 1, '[') +
           std::string(depth - 1, ']') + "}";
  };
  // values(5) makes a list of two images, as the object, its key and the list take up the other
  // three. Keys count towards the cap along with the values.
  auto values = [](std::size_t count) {  // the object, the key, the list and `count - 3` images
    std::string list;
    for (std::size_t i = 3; i < count; ++i) list += (list.empty() ? "\"" : ",\"") + img(1) + "\"";
    return "{\"imageDataUrls\":[" + list + "]}";
  };
  struct Case {
    const char* what;
    std::string body;
    bool upload;
  };
  const Case cases[] = {
      {"nesting at the cap", nested(kMaxPayloadDepth), true},
      {"one level more", nested(kMaxPayloadDepth + 1), false},
      {"a million levels",
       "{\"imageDataUrls\":" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "}",
       false},
      {"values at the cap", values(kMaxPayloadValues), true},
      {"one value more", values(kMaxPayloadValues + 1), false},
  };
  for (const auto& c : cases) {
    auto got = images_from_body(c.body);
    EXPECT_EQ(std::holds_alternative<Images>(got), c.upload) << c.what;
    // Going past a cap gets the same text as malformed JSON.
    if (auto* r = std::get_if<Response>(&got)) {
      EXPECT_EQ(r->body, "Invalid request") << c.what;
    }
  }
}

// The body is 18 MiB at most, but as a tree of tiny objects it used to take
// hundreds of megabytes. Read in a child process whose address space may
// grow by far less than that.
TEST(PhotoUploadBody, ReadingA18MiBBodyCostsMemoryInProportionToIt) {
  // One valid image comes first, so a refusal of this body cannot be put down to a missing image.
  // The filler is `{},` at 3 bytes apiece, roughly six million empty objects in 18 MiB.
  std::string tiny = "{\"imageDataUrls\":[\"" + img(1) + "\"],\"x\":[";
  while (tiny.size() < kMaxBodyBytes - 10) tiny += "{},";
  // The loop stops at most 8 bytes short of the limit and this adds 4, so the body still fits.
  tiny += "{}]}";
  // Three of these come to 18000066 bytes, which leaves room for the JSON around them below the
  // limit.
  const std::string photo = "data:image/png;base64," + std::string(6'000'000, 'A');
  const std::string large = nlohmann::json{{"imageDataUrls", {photo, photo, photo}}}.dump();
  ASSERT_LE(large.size(), kMaxBodyBytes);
  const std::string* bodies[] = {&tiny, &large};
  for (const std::string* body : bodies) {
    // The limit is set in a child because it would otherwise stay on the test process: the hard
    // limit is lowered too, and an unprivileged process cannot raise that again. The exit code
    // carries the result: 0 for images, 1 for a refusal, 3 when the limit could not be set.
    const int code = test::run_forked([&] {
      // Room for the body read twice over, and then some; not for a tree of it.
      long pages = 0;
      // The first field of statm is the total size of the address space in pages. Both bodies are
      // already built and so are part of it, which leaves the added 128 MiB for reading alone.
      std::ifstream("/proc/self/statm") >> pages;
      const rlim_t room = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (128u << 20);
      rlimit limit{room, room};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) return 3;
      auto got = images_from_body(*body);
      return std::holds_alternative<Images>(got) ? 0 : 1;
    });
    // The tiny objects must end in an orderly refusal and the three large photos must be accepted,
    // both within the same room.
    EXPECT_EQ(code, body == &tiny ? 1 : 0) << "body of " << body->size() << " bytes";
  }
}

// Each test gets a fresh store in which "s1" is the one live session; "s2" stands for an unknown
// one.
struct PhotoRouting : ::testing::Test {
  SessionStore sessions;
  void SetUp() override { sessions.create("s1"); }
  Response call(std::string method, std::string target, std::string body = {}) {
    return respond({std::move(method), std::move(target), std::move(body)}, sessions);
  }
};

TEST_F(PhotoRouting, StatusesAndTexts) {
  struct Case {
    const char* method;
    const char* target;
    int status;
    const char* body;
  };
  // The cases fix the order of the checks. OPTIONS is answered whatever the path, then the shape
  // of the path is judged, then the session, and the method comes after that for a live session.
  // An empty id still has the right shape and fails as a session, and a query string is taken as
  // part of the id. Methods and paths are case-sensitive.
  const Case cases[] = {
      {"OPTIONS", "/whatever", 204, ""},
      {"OPTIONS", "/upload/unknown", 204, ""},
      {"GET", "/", 404, "Not found"},
      {"GET", "/upload", 404, "Not found"},
      {"GET", "/upload/s1/extra", 404, "Not found"},
      {"GET", "/Upload/s1", 404, "Not found"},
      {"GET", "/upload/", 404, "Session not found"},
      {"GET", "/upload/s2", 404, "Session not found"},
      {"GET", "/upload/s1?x=1", 404, "Session not found"},
      {"POST", "/upload/s2", 404, "Session not found"},  // before the body is judged
      {"PUT", "/upload/s1", 405, "Method not allowed"},
      {"get", "/upload/s1", 405, "Method not allowed"},
      {"POST", "/upload/s1", 400, "Invalid request"},
  };
  for (const auto& c : cases) {
    Response r = call(c.method, c.target);
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.target;
    EXPECT_EQ(r.body, c.body) << c.method << " " << c.target;
    EXPECT_EQ(r.content_type, kTextType) << c.method << " " << c.target;
  }
}

TEST_F(PhotoRouting, PageCarriesTheSessionIdInTheUploadPath) {
  Response r = call("GET", "/upload/s1");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "text/html; charset=utf-8");
  EXPECT_NE(r.body.find("'/upload/s1'"), std::string::npos);
  // No placeholder may be left anywhere in the page, not just in the upload path.
  EXPECT_EQ(r.body.find("__SESSION_ID__"), std::string::npos);
  for (const char* text :
       {"<html lang=\"ru\">", "<title>Фото букета</title>",
        "Выберите из галереи до 3 фотографий. Большие снимки будут уменьшены перед отправкой.",
        "Отправить в Verbix POS", "accept=\"image/*\" multiple", "#f5f8fc", "#0787ed"})
    EXPECT_NE(r.body.find(text), std::string::npos) << text;
}

TEST_F(PhotoRouting, LaterUploadReplacesTheEarlierOne) {
  Response first =
      call("POST", "/upload/s1", nlohmann::json{{"imageDataUrls", {img(1), img(2)}}}.dump());
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.content_type, "application/json; charset=utf-8");
  EXPECT_EQ(first.body, R"({"ok":true})");
  call("POST", "/upload/s1", nlohmann::json{{"imageDataUrl", img(3)}}.dump());
  // A refused upload leaves what was there.
  EXPECT_EQ(call("POST", "/upload/s1", R"({"imageDataUrl":"data:text/plain,x"})").status, 400);
  // One image shows that the second upload replaced the two earlier ones instead of adding to
  // them, and that the refused one did not clear the session.
  EXPECT_EQ(sessions.consume("s1"), Images{img(3)});
}

// Content-Length counts bytes, not characters: the 27 Cyrillic letters take two bytes each in
// UTF-8, and the 2 digits and 4 spaces one each, which makes 60.
TEST(PhotoResponse, HeadIsExactlyTheFixedLinesInOrder) {
  EXPECT_EQ(serialize(text_response(413, "изображения превышают лимит 18 МБ")),
            "HTTP/1.1 413 Payload Too Large\r\n"
            "Content-Type: text/plain; charset=utf-8\r\n"
            "Content-Length: 60\r\n"
            "Access-Control-Allow-Origin: *\r\n"
            "Access-Control-Allow-Headers: content-type\r\n"
            "Access-Control-Allow-Methods: GET,POST,OPTIONS\r\n"
            "Connection: close\r\n"
            "\r\n"
            "изображения превышают лимит 18 МБ");
  struct Case {
    int status;
    const char* line;
  };
  for (auto [status, line] :
       {Case{200, "HTTP/1.1 200 OK\r\n"}, Case{204, "HTTP/1.1 204 No Content\r\n"},
        Case{400, "HTTP/1.1 400 Bad Request\r\n"}, Case{404, "HTTP/1.1 404 Not Found\r\n"},
        Case{405, "HTTP/1.1 405 Method Not Allowed\r\n"},
        Case{500, "HTTP/1.1 500 Internal Server Error\r\n"}})
    EXPECT_TRUE(serialize(text_response(status, "")).starts_with(line)) << status;
}

TEST(PhotoSessions, ExpireAfterFifteenMinutesAndAreConsumedOnce) {
  auto now = std::chrono::steady_clock::time_point{};
  // The store reads the time through this reference, so it moves on just when the test changes
  // `now`.
  SessionStore store([&] { return now; });
  store.create("old");
  now += std::chrono::seconds(600);
  store.create("young");
  EXPECT_EQ(store.consume("old"), std::nullopt);  // empty: stays
  EXPECT_EQ(store.size(), 2u);

  now += std::chrono::seconds(299);  // "old" is 899 s old
  // Storing images does not extend a session's life: two seconds later "old" is gone together with
  // the image put in here.
  EXPECT_TRUE(store.with_session("old", [](Images& i) { i = {img(1)}; }));
  now += std::chrono::seconds(2);  // 901 s
  EXPECT_FALSE(store.with_session("old", [](Images&) {}));
  EXPECT_EQ(store.consume("old"), std::nullopt);
  EXPECT_EQ(store.size(), 1u);  // dropped, not just hidden

  EXPECT_TRUE(store.with_session("young", [](Images& i) { i = {img(2), img(3)}; }));
  // "young" is 301 s old by now and still live. Taking its images removes the session itself, so
  // the second call finds nothing and the store ends up empty.
  EXPECT_EQ(store.consume("young"), (Images{img(2), img(3)}));
  EXPECT_EQ(store.consume("young"), std::nullopt);
  EXPECT_EQ(store.size(), 0u);
}

}  // namespace
}  // namespace verbix::photo_upload
