/*
 * Drives the HTTP request reader with raw bytes and checks its state, the request it builds and
 * the answer it gives to bad input. The reader takes bytes through feed(), pauses once the head is
 * complete, goes on after read_body(), and ends as done or failed. read_all() plays the server's
 * part where just the outcome matters; elsewhere the tests call the reader step by step to see the
 * states in between.
 */
#include "core/photo_upload/request_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace verbix::photo_upload {
namespace {

using State = RequestReader::State;

// Feeds `bytes` in pieces of `piece` bytes (never more than the reader asks
// for), going on to the body after the head as the server does for an
// upload; then reports the end of the stream if the reader still wants more.
RequestReader read_all(std::string_view bytes, std::size_t piece = kReadSize, bool eof = true) {
  RequestReader r;
  for (;;) {
    while (!bytes.empty() && r.reading()) {
      // The loop relies on next_read_size() being above zero while reading() holds: a zero would
      // feed empty pieces and leave `bytes` as it was.
      std::size_t n = std::min({piece, r.next_read_size(), bytes.size()});
      r.feed(bytes.substr(0, n));
      bytes.remove_prefix(n);
    }
    // The outer loop comes round again for the body. read_body() moves the reader out of
    // kHeadRead, so the next pass feeds what is left and stops here, whether the body is complete
    // or short.
    if (r.state() != State::kHeadRead) break;
    r.read_body();
  }
  // A reader that is already done or has failed is left alone, so an earlier error is the one the
  // test sees.
  if (eof && r.reading()) r.end_of_stream();
  return r;
}

// The server decides from the head whether the body is worth reading, so the
// reader stops there: nothing past the head is asked for until then.
TEST(PhotoRequestReader, StopsAfterTheHeadUntilTheBodyIsWanted) {
  RequestReader r;
  EXPECT_EQ(r.feed("POST /upload/x HTTP/1.1\r\nContent-Length: 18874368\r\n\r\n{\"ima"),
            State::kHeadRead);
  EXPECT_FALSE(r.reading());
  EXPECT_EQ(r.request().method, "POST");
  EXPECT_EQ(r.request().target, "/upload/x");
  // Bytes fed during the pause leave no trace: the body checked below joins `{"ima` directly to
  // `geDataUrl":1}`.
  EXPECT_EQ(r.feed("ignored"), State::kHeadRead);
  EXPECT_EQ(r.read_body(), State::kBody);
  r.feed("geDataUrl\":1}");
  // The body can be looked at before it is complete: 18 of the declared 18874368 bytes have
  // arrived.
  EXPECT_EQ(r.request().body, "{\"imageDataUrl\":1}");

  // A body that came whole with the head is done at once.
  RequestReader whole;
  EXPECT_EQ(whole.feed("POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}"), State::kHeadRead);
  EXPECT_EQ(whole.read_body(), State::kDone);
  EXPECT_EQ(whole.take_request().body, "{}");
}

TEST(PhotoRequestReader, ReadsHeadAndExactlyTheDeclaredBody) {
  struct Case {
    const char* what;
    std::string raw;
    std::size_t piece;
    const char* method;
    const char* target;
    const char* body;
  };
  // The second Content-Length in "first Content-Length counts" is not even a number, so the case
  // also shows that later ones are not validated. In the 7-byte case the head is 38 bytes long, no
  // multiple of 7, so the piece that ends it can carry body bytes too.
  const Case cases[] = {
      {"no length, no body", "GET /upload/abc HTTP/1.1\r\nHost: x\r\n\r\n", kReadSize, "GET",
       "/upload/abc", ""},
      {"one byte per read, end marker split",
       "POST /upload/a HTTP/1.1\r\ncontent-length: 5\r\n\r\nhello", 1, "POST", "/upload/a",
       "hello"},
      {"bytes past the length ignored", "POST /p HTTP/1.1\r\nContent-Length:3\r\n\r\nabcdef", 7,
       "POST", "/p", "abc"},
      {"name and value trimmed, any case", "POST /p HTTP/1.1\r\n  CONTENT-LENGTH \t:  2 \r\n\r\nxy",
       kReadSize, "POST", "/p", "xy"},
      {"first Content-Length counts",
       "POST /p HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: x\r\n\r\nz", kReadSize, "POST",
       "/p", "z"},
      {"extra blanks and no version", "OPTIONS\t  /any   \r\n\r\n", kReadSize, "OPTIONS", "/any",
       ""},
      {"lines without a colon skipped", "GET / HTTP/1.1\r\nnonsense\r\n\r\n", 3, "GET", "/", ""},
  };
  for (const auto& c : cases) {
    // With no end of stream reported, each request has to be complete by its own head and length;
    // a reader that waited for the peer to close would not reach kDone.
    auto r = read_all(c.raw, c.piece, /*eof=*/false);
    ASSERT_EQ(r.state(), State::kDone) << c.what << ": " << r.error().message;
    EXPECT_EQ(r.request().method, c.method) << c.what;
    EXPECT_EQ(r.request().target, c.target) << c.what;
    EXPECT_EQ(r.request().body, c.body) << c.what;
  }
}

TEST(PhotoRequestReader, BodyIsAskedForInBoundedReads) {
  RequestReader r;
  // The two body bytes that come with the head count towards the length, so 9998 remain to be
  // asked for.
  r.feed("POST /p HTTP/1.1\r\nContent-Length: 10000\r\n\r\n12");
  ASSERT_EQ(r.read_body(), State::kBody);
  EXPECT_EQ(r.next_read_size(), kReadSize);
  r.feed(std::string(8192, 'a'));
  // Once less than a full read is missing, the reader asks for exactly the rest, here 1806 bytes,
  // and so does not read past the body.
  EXPECT_EQ(r.next_read_size(), 10000u - 2 - 8192);
  r.feed(std::string(10000 - 2 - 8192, 'b'));
  ASSERT_EQ(r.state(), State::kDone);
  EXPECT_EQ(r.request().body.size(), 10000u);
}

TEST(PhotoRequestReader, MalformedRequestsGetTheirAnswer) {
  // The 19 bytes before the filler put this over the limit, and no blank line follows, so the
  // reader has to give up without having seen the end of the head.
  std::string big_head = "GET / HTTP/1.1\r\nX: " + std::string(kMaxHeadBytes, 'a');
  struct Case {
    const char* what;
    std::string raw;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"closed inside the head", "GET / HTTP/1.1\r\nHost: x\r\n", 400, "неполный HTTP-запрос"},
      {"closed before anything", "", 400, "неполный HTTP-запрос"},
      {"head over the limit", big_head, 400, "HTTP-заголовки слишком велики"},
      {"head not UTF-8", "GET /\xff HTTP/1.1\r\n\r\n", 400, "некорректные HTTP-заголовки"},
      {"overlong UTF-8", "GET /\xc0\xaf HTTP/1.1\r\n\r\n", 400, "некорректные HTTP-заголовки"},
      {"empty head", "\r\n\r\n", 400, "нет строки запроса"},
      {"one word", "GET\r\n\r\n", 400, "некорректная строка HTTP-запроса"},
      {"blank first line", "\r\nHost: x\r\n\r\n", 400, "некорректная строка HTTP-запроса"},
      {"length not a number", "POST / HTTP/1.1\r\nContent-Length: ten\r\n\r\n", 400,
       "некорректный Content-Length"},
      {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400,
       "некорректный Content-Length"},
      {"empty length", "POST / HTTP/1.1\r\nContent-Length:\r\n\r\n", 400,
       "некорректный Content-Length"},
      {"two numbers", "POST / HTTP/1.1\r\nContent-Length: 1 2\r\n\r\n", 400,
       "некорректный Content-Length"},
      {"length overflows", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n",
       400, "некорректный Content-Length"},
      {"one byte over 18 MiB", "POST / HTTP/1.1\r\nContent-Length: 18874369\r\n\r\n", 413,
       "изображения превышают лимит 18 МБ"},
      {"body cut short", "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", 400,
       "тело HTTP-запроса оборвано"},
  };
  for (const auto& c : cases) {
    // The end of the stream is reported here, which is what fails the truncated cases: "body cut
    // short" has 3 of 10 bytes and would otherwise wait in kBody. The other cases fail while bytes
    // are being fed.
    auto r = read_all(c.raw, 1000);
    ASSERT_EQ(r.state(), State::kFailed) << c.what;
    EXPECT_EQ(r.error().status, c.status) << c.what;
    EXPECT_EQ(r.error().message, c.message) << c.what;
  }
}

TEST(PhotoRequestReader, LimitsAreInclusive) {
  // Exactly 18 MiB is allowed: the reader then waits for the body.
  RequestReader r;
  EXPECT_EQ(r.feed("POST / HTTP/1.1\r\nContent-Length: 18874368\r\n\r\n"), State::kHeadRead);
  EXPECT_EQ(r.read_body(), State::kBody);

  // A head that ends within the first 65 536 bytes is fine however long the read.
  std::string head = "GET / HTTP/1.1\r\nX: " + std::string(kMaxHeadBytes - 23, 'a') + "\r\n\r\n";
  // The 23 bytes taken off the filler are 16 for the request line with its line break, 3 for "X: "
  // and 4 for the end marker. The marker therefore counts towards the limit.
  ASSERT_EQ(head.size(), kMaxHeadBytes);
  EXPECT_EQ(read_all(head, kReadSize, false).state(), State::kDone);
}

TEST(PhotoRequestReader, ReadFailureCarriesTheSystemText) {
  RequestReader r;
  r.feed("GET / HT");
  EXPECT_EQ(r.read_failed("Resource temporarily unavailable"), State::kFailed);
  EXPECT_EQ(r.error().status, 400);
  EXPECT_EQ(r.error().message, "Resource temporarily unavailable");
  // Nothing changes it afterwards.
  EXPECT_EQ(r.feed("TP/1.1\r\n\r\n"), State::kFailed);
  // The head is still unfinished, so a reader that had not already failed would answer with its
  // own text for an incomplete request here.
  EXPECT_EQ(r.end_of_stream(), State::kFailed);
  EXPECT_EQ(r.error().message, "Resource temporarily unavailable");
}

}  // namespace
}  // namespace verbix::photo_upload
