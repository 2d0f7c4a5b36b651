// What a server hands out is wired before it accepts: a till that connects the
// moment the port opens is answered with the finished wiring, not a half one.
#include <gtest/gtest.h>

#include <fstream>

#include "routes/routes.h"
#include "support/socket.h"
#include "support/test_server.h"

namespace verbix::backend::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(StartupOrder, TheFirstManifestRequestCarriesThePublicAddress) {
  verbix::test::TempDir updates;
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(updates / name, std::ios::binary) << text;
  };
  write("linux-x86_64.json", R"({"version": "9.0.0", "file": "verbix-pos-9"})");
  write("verbix-pos-9", "installer");
  write("verbix-pos-9.minisig", "untrusted comment: signature\nRUQ=\n");

  std::optional<ClientSocket> first;
  std::string answered_while_wiring;
  TestServer server({
      .routes = add_update_routes,
      .prepare =
          [](store::Db& db) {
            insert_session(db, "till-token", std::chrono::system_clock::now() + 24h);
          },
      .started =
          [&](Server& listening, const store::Location&) {
            first.emplace(listening.endpoint().port());
            first->send(
                "GET /api/pos/update/manifest?target=linux&arch=x86_64&currentVersion=1.0 "
                "HTTP/1.1\r\nHost: shop\r\nAuthorization: Bearer till-token\r\n\r\n");
            // A server already accepting would answer now, before the wiring below.
            answered_while_wiring = first->read_response(200ms);
            Services& services = *listening.platform().services;
            services.updates_dir = updates.path();
            services.public_url = "https://pos.example.uz";
          },
  });
  EXPECT_EQ(answered_while_wiring, "");
  std::string answer = first->read_response();
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
  EXPECT_NE(answer.find(R"("url":"https://pos.example.uz/api/pos/update/download/verbix-pos-9")"),
            std::string::npos)
      << answer;
}

}  // namespace
}  // namespace verbix::backend::test
