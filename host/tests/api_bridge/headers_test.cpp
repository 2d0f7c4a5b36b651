/*
 * Pins the two header filters of the bridge: one cuts a caller's request headers down to an allow
 * list, the other turns response headers into a JSON object. Both lower-case names and let a later
 * duplicate win, but they judge values differently: a request value may hold bytes above ASCII,
 * while a response header with such bytes is dropped.
 */
#include <gtest/gtest.h>

#include "core/api_bridge/headers.h"

namespace verbix::api_bridge {
namespace {

TEST(RequestHeaders, AllowListLowerCaseAndLastWins) {
  HeaderList in = {{"X-Custom", "1"},
                   {"Authorization", "Bearer a"},
                   {"Accept", "application/json"},
                   {"Host", "elsewhere"},
                   {"Cookie", "s=1"},
                   {"content-TYPE", "text/plain"},
                   {"X-Verbix-Admin-Approval", "tok"},
                   {"authorization", "Bearer b"},
                   {"Content-Type", "application/json\r\nX-Injected: 1"},
                   {"accept", "bad\x7f"}};
  // The last content-type and accept carry control characters and are skipped before they can win,
  // so the earlier valid values stay.
  HeaderList expected = {{"authorization", "Bearer b"},
                         {"accept", "application/json"},
                         {"content-type", "text/plain"},
                         {"x-verbix-admin-approval", "tok"}};
  EXPECT_EQ(filter_request_headers(in), expected);
}

TEST(RequestHeaders, ValueCharacters) {
  EXPECT_TRUE(is_request_header_value(""));
  EXPECT_TRUE(is_request_header_value("a\tb c"));
  EXPECT_TRUE(is_request_header_value("caf\xC3\xA9"));
  for (const char* bad : {"a\rb", "a\nb", "a\x01", "\x7f"})
    EXPECT_FALSE(is_request_header_value(bad));
  // The explicit length keeps the NUL inside the string; a plain literal would stop at "a" and
  // pass.
  EXPECT_FALSE(is_request_header_value(std::string("a\0b", 3)));
}

TEST(ResponseHeaders, LowerCaseVisibleAsciiLastWins) {
  HeaderList in = {{"Content-Type", "application/json"},
                   {"Set-Cookie", "a=1"},
                   {"X-Name", "caf\xC3\xA9"},
                   {"set-cookie", "b=2"},
                   {"X-Tab", "a\tb"}};
  EXPECT_EQ(response_headers(in),
            (json{{"content-type", "application/json"}, {"set-cookie", "b=2"}, {"x-tab", "a\tb"}}));
  EXPECT_EQ(response_headers({}), json::object());
}

}  // namespace
}  // namespace verbix::api_bridge
