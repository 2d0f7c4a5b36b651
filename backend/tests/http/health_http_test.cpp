// The running binary on a loopback port: reachability probes and the shared
// error answers.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/backend_process.h"
#include "support/temp_dir.h"

namespace verbix::backend::test {
namespace {

using nlohmann::json;

TEST(BackendHttp, HealthAnswersOkTrueAsJson) {
  verbix::test::TempDir dir;
  BackendProcess backend(dir / "shop.sqlite");
  for (const char* path : {"/api/health", "/api/health/live"}) {
    SCOPED_TRACE(path);
    HttpReply reply = backend.get(path, {{"Accept", "application/json"}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.header("content-type").starts_with("application/json"));
    EXPECT_EQ(json::parse(reply.body), json({{"ok", true}}));
  }
}

}  // namespace
}  // namespace verbix::backend::test
