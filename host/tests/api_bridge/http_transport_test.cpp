/*
 * Runs HttpTransport against loopback servers to pin how one attempt treats its time limit and the
 * user info in a URL. Each test starts a server on its own port, makes a single attempt and looks
 * at the result or at the request the server recorded.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/api_bridge/http_transport.h"
#include "core/app_config.h"
#include "support/keepalive_http.h"
#include "support/loopback.h"

namespace verbix::api_bridge {
namespace {

using std::chrono::milliseconds;

HttpTransport transport() {
  return HttpTransport(std::string(config::kProductionApiHost), kMaxAnswerBytes);
}

TEST(HttpTransport, TimeLimitCoversTheWholeExchange) {
  // The connection succeeds here, so a limit on connecting alone would not end the attempt.
  test::RecordingListener silent;  // accepts and reads, never answers
  auto r = transport().attempt(
      {.url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/api/x"}, milliseconds(300));
  ASSERT_FALSE(r.has_value());
  EXPECT_THAT(r.error().message, ::testing::HasSubstr("timed out"));
  EXPECT_TRUE(r.error().retryable);
}

TEST(HttpTransport, CredentialsInTheUrlBecomeBasicAuthorization) {
  test::KeepAliveHttpServer server([](const test::RawRequest&) {
    return test::HttpResponse{200, "OK", {}, ""};
  });
  auto r = transport().attempt(
      {.url = "http://user:pw@127.0.0.1:" + std::to_string(server.port()) + "/api/x"},
      milliseconds(5000));
  ASSERT_TRUE(r.has_value()) << r.error().message;
  auto lines = server.requests().at(0).header_lines();
  // Basic authorization carries user:password in base64.
  EXPECT_THAT(lines, ::testing::Contains("Authorization: Basic dXNlcjpwdw=="));
}

}  // namespace
}  // namespace verbix::api_bridge
