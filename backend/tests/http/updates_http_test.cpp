// The update manifest and installer download as the host's update manager uses them.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/backend_process.h"
#include "support/temp_dir.h"

namespace verbix::backend::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::map<std::string, std::string> kAuth = {{"Authorization", "Bearer till-token"}};
constexpr const char* kManifest =
    "/api/pos/update/manifest?target=linux&arch=x86_64&currentVersion=1.1.57";
constexpr const char* kSignature =
    "untrusted comment: signature from minisign secret key\n"
    "RUQAAAAAAAAAAA==\ntrusted comment: timestamp:1\nAAAA==\n";

class UpdatesHttpTest : public ::testing::Test {
 protected:
  UpdatesHttpTest() { fs::create_directories(dir / "updates"); }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / "updates" / name, std::ios::binary) << text;
  }
  void release(const std::string& version, const std::string& file = "verbix-pos-1.1.58") {
    write("linux-x86_64.json",
          json({{"version", version}, {"file", file}, {"notes", "Исправления"}}).dump());
    write(file, installer);
    write(file + ".minisig", kSignature);
  }
  BackendProcess start() {
    return BackendProcess(dir / "shop.sqlite", {"--updates", (dir / "updates").string()});
  }
  verbix::test::TempDir dir;
  // Binary bytes, NULs included, must arrive unchanged.
  static constexpr char kInstaller[] =
      "\x7f"
      "ELF installer bytes\0\1\2";
  std::string installer = std::string(kInstaller, sizeof kInstaller - 1);
};

TEST_F(UpdatesHttpTest, BearerIsRequired) {
  release("1.1.58");
  BackendProcess backend = start();
  for (const char* authorization :
       {"", "Bearer ", "Bearer    ", "Basic dXNlcjpwdw==", "till-token"}) {
    SCOPED_TRACE(authorization);
    std::map<std::string, std::string> headers;
    if (*authorization) headers["Authorization"] = authorization;
    for (const char* path : {kManifest, "/api/pos/update/download/verbix-pos-1.1.58"}) {
      HttpReply reply = backend.get(path, headers);
      EXPECT_EQ(reply.status, 401) << path;
      EXPECT_EQ(json::parse(reply.body)["code"], "POS_SESSION_REQUIRED");
    }
  }
}

TEST_F(UpdatesHttpTest, NoManifestOrNoNewerVersionIs204) {
  BackendProcess backend = start();
  HttpReply none = backend.get(kManifest, kAuth);
  EXPECT_EQ(none.status, 204);
  EXPECT_TRUE(none.body.empty());

  // The folder is read per request: a release dropped in now is seen without restart.
  for (const char* version : {"1.1.57", "1.1.9", "1.0", "1.1.57.0"}) {
    SCOPED_TRACE(version);
    release(version);
    EXPECT_EQ(backend.get(kManifest, kAuth).status, 204);
  }
  release("1.1.58");
  EXPECT_EQ(backend.get(kManifest, kAuth).status, 200);
  EXPECT_EQ(
      backend.get("/api/pos/update/manifest?target=windows&arch=x86_64&currentVersion=1.0", kAuth)
          .status,
      204);
}

TEST_F(UpdatesHttpTest, NewerReleaseIsOfferedAndDownloads) {
  release("1.1.58");
  BackendProcess backend = start();
  HttpReply reply = backend.get(kManifest, kAuth);
  ASSERT_EQ(reply.status, 200) << reply.body;
  json manifest = json::parse(reply.body);
  std::string url = "http://127.0.0.1:" + std::to_string(backend.port()) +
                    "/api/pos/update/download/verbix-pos-1.1.58";
  EXPECT_EQ(manifest, json({{"version", "1.1.58"},
                            {"url", url},
                            {"signature", kSignature},
                            {"notes", "Исправления"}}));

  HttpReply download =
      backend.get(url.substr(url.find("/api/")),
                  {{"Authorization", "Bearer till-token"}, {"Accept", "application/octet-stream"}});
  EXPECT_EQ(download.status, 200);
  EXPECT_EQ(download.header("content-length"), std::to_string(installer.size()));
  EXPECT_EQ(download.header("content-type"), "application/octet-stream");
  EXPECT_EQ(download.body, installer);

  // The URL names the host the till reached us on, unless that is not a plain host[:port].
  struct Case {
    const char* host;
    std::string expected;
  };
  for (const Case& c :
       {Case{"tills.local:5182", "http://tills.local:5182/api/pos/"},
        Case{"evil.example/x?", "http://127.0.0.1:" + std::to_string(backend.port())},
        Case{"a b", "http://127.0.0.1:" + std::to_string(backend.port())}}) {
    SCOPED_TRACE(c.host);
    HttpReply via_host =
        backend.get(kManifest, {{"Authorization", "Bearer till-token"}, {"Host", c.host}});
    ASSERT_EQ(via_host.status, 200);
    EXPECT_TRUE(json::parse(via_host.body)["url"].get<std::string>().starts_with(c.expected))
        << via_host.body;
  }
}

TEST_F(UpdatesHttpTest, DownloadServesOnlyPlainNamesInsideTheFolder) {
  release("1.1.58");
  write(".hidden", "secret");
  std::ofstream(dir / "outside.bin") << "outside";
  BackendProcess backend = start();
  for (const char* name : {"..%2Foutside.bin", "%2E%2E%2Foutside.bin", ".hidden", "..",
                           "sub%2Fverbix-pos-1.1.58", "missing.bin", "%2Fetc%2Fpasswd"}) {
    SCOPED_TRACE(name);
    HttpReply reply = backend.get(std::string("/api/pos/update/download/") + name, kAuth);
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(json::parse(reply.body)["code"], "NOT_FOUND");
  }
  EXPECT_EQ(backend.get("/api/pos/update/download/../../outside.bin", kAuth).status, 404);
}

TEST_F(UpdatesHttpTest, BadQueriesAndBrokenManifestsAreErrorsNotOffers) {
  BackendProcess backend = start();
  for (const char* query :
       {"target=linux&arch=x86_64", "target=../x&arch=x86_64&currentVersion=1",
        "target=linux&arch=x86_64&currentVersion=one", "arch=x86_64&currentVersion=1"}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(backend.get(std::string("/api/pos/update/manifest?") + query, kAuth).status, 400);
  }
  struct Case {
    const char* manifest;
    bool with_files;
  };
  for (const Case& c :
       {Case{"{not json", true}, Case{R"({"version": "1.2", "file": "../x"})", true},
        Case{R"({"version": "new", "file": "verbix-pos-1.1.58"})", true},
        Case{R"({"version": "1.2", "file": "verbix-pos-1.1.58"})", false}}) {
    SCOPED_TRACE(c.manifest);
    fs::remove_all(dir / "updates");
    fs::create_directories(dir / "updates");
    if (c.with_files) release("1.2");
    write("linux-x86_64.json", c.manifest);
    HttpReply reply = backend.get(kManifest, kAuth);
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(json::parse(reply.body)["code"], "UPDATE_MANIFEST_INVALID");
  }
}

}  // namespace
}  // namespace verbix::backend::test
