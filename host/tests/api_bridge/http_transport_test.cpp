#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/api_bridge/http_transport.h"
#include "support/keepalive_http.h"
#include "support/loopback.h"

namespace verbix::api_bridge {
namespace {

using std::chrono::milliseconds;

TEST(HttpTransport, TimeLimitCoversTheWholeExchange) {
  test::RecordingListener silent;  // accepts and reads, never answers
  HeaderList none;
  HttpTransport transport;
  auto r = transport.send(
      {"GET", "http://127.0.0.1:" + std::to_string(silent.port()) + "/api/x", none, nullptr},
      milliseconds(300));
  ASSERT_FALSE(r.has_value());
  EXPECT_THAT(r.error(), ::testing::HasSubstr("timed out"));
}

TEST(HttpTransport, CredentialsInTheUrlBecomeBasicAuthorization) {
  test::KeepAliveHttpServer server([](const test::RawRequest&) {
    return test::HttpResponse{200, "OK", {}, ""};
  });
  HeaderList none;
  HttpTransport transport;
  auto r =
      transport.send({"GET", "http://user:pw@127.0.0.1:" + std::to_string(server.port()) + "/api/x",
                      none, nullptr},
                     milliseconds(5000));
  ASSERT_TRUE(r.has_value()) << r.error();
  auto lines = server.requests().at(0).header_lines();
  EXPECT_THAT(lines, ::testing::Contains("Authorization: Basic dXNlcjpwdw=="));
}

}  // namespace
}  // namespace verbix::api_bridge
