/*
 * Checks query parsing, target splitting, percent-encoding and the choice of paths that go to the
 * router.
 */
#include "http/url.h"

#include <gtest/gtest.h>

#include "platform/dispatch.h"

namespace verbix::backend {
namespace {

TEST(Url, QueryStringsDecode) {
  EXPECT_EQ(parse_query("target=linux&arch=x86_64&currentVersion=1.1.57"),
            (std::map<std::string, std::string>{
                {"target", "linux"}, {"arch", "x86_64"}, {"currentVersion", "1.1.57"}}));
  // The first q wins over the second, a plus becomes a space, and flag without an equals sign gets
  // an empty value. Entries with an empty name or a malformed escape such as %G1 are dropped.
  EXPECT_EQ(parse_query("q=%D1%80%D0%BE%D0%B7%D0%B0+red&q=second&flag&=x&bad=%G1&&"),
            (std::map<std::string, std::string>{{"q", "роза red"}, {"flag", ""}}));
}

TEST(Url, TargetsSplitAtTheQueryAndDropFragments) {
  SplitTarget split = split_target("/api/x?a=1#frag");
  EXPECT_EQ(split.path, "/api/x");
  EXPECT_EQ(split.query, "a=1");
  // The fragment is cut off first, so a question mark inside it starts no query.
  EXPECT_EQ(split_target("/p#f?x").path, "/p");
  EXPECT_EQ(split_target("/p#f?x").query, "");
}

TEST(Url, SegmentEncodingRoundTrips) {
  for (const char* text : {"verbix-pos-1.1.58", "a b/c?d#e%", "установщик.exe"}) {
    SCOPED_TRACE(text);
    std::string encoded = percent_encode(text, kEscapeAllButUnreserved);
    EXPECT_EQ(encoded.find_first_of("/?# "), std::string::npos);
    EXPECT_EQ(percent_decode(encoded), text);
  }
  EXPECT_EQ(percent_encode("a b", kEscapeAllButUnreserved), "a%20b");
}

TEST(Url, RoutedPathsAreTheApiAndTheRealtimeChannel) {
  for (const char* path : {"/api", "/api/health", "/socket.io", "/socket.io/"}) {
    EXPECT_TRUE(is_routed_path(path)) << path;
  }
  // A prefix counts only when a slash or the end follows it, and case matters: /api/health is
  // routed, /apia and /API/health are not.
  for (const char* path : {"/", "/apia", "/sales/api", "/socket.iox", "/API/health"}) {
    EXPECT_FALSE(is_routed_path(path)) << path;
  }
}

}  // namespace
}  // namespace verbix::backend
