// The update manifest and installer download as the host's update manager uses them.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "store/migrations.h"
#include "support/backend_process.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "support/test_store.h"

namespace verbix::backend::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::map<std::string, std::string> kAuth = {{"Authorization", "Bearer till-token"}};
// The till reports 1.1.57, so a release of 1.1.58 is the nearest newer one. Target and arch match
// the linux-x86_64.json that release() writes.
constexpr const char* kManifest =
    "/api/pos/update/manifest?target=linux&arch=x86_64&currentVersion=1.1.57";
// The manifest reply must carry this text whole, line breaks included.
constexpr const char* kSignature =
    "untrusted comment: signature from minisign secret key\n"
    "RUQAAAAAAAAAAA==\ntrusted comment: timestamp:1\nAAAA==\n";

class UpdatesHttpTest : public ::testing::Test {
 protected:
  // The members are declared further down but are already built when this body runs, so dir can be
  // used here.
  UpdatesHttpTest() { fs::create_directories(dir / "updates"); }
  // Binary mode keeps the bytes as given. The temporary stream closes at the end of the statement,
  // so the file is complete before the next request.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / "updates" / name, std::ios::binary) << text;
  }
  // Each call overwrites the one manifest for this platform. The file name stays the same by
  // default whatever the version, so the tests that vary the version vary only what the manifest
  // says.
  void release(const std::string& version, const std::string& file = "verbix-pos-1.1.58") {
    write("linux-x86_64.json",
          json({{"version", version}, {"file", file}, {"notes", "Исправления"}}).dump());
    write(file, installer);
    write(file + ".minisig", kSignature);
  }
  // The store holds a live session for "till-token" and an expired one for "old-token".
  BackendProcess start(std::vector<std::string> extra = {}) {
    // The database is prepared once per folder, and the writer is closed at the end of this block,
    // before the backend opens the same file.
    if (!fs::exists(dir / "shop.sqlite")) {
      store::Db db(store_at(dir / "shop.sqlite"), store::Mode::kWriter);
      EXPECT_TRUE(store::migrate(db, store::shop_migrations()).has_value());
      insert_session(db, "till-token", std::chrono::system_clock::now() + std::chrono::hours(1));
      insert_session(db, "old-token", std::chrono::system_clock::now() - std::chrono::hours(1));
    }
    extra.insert(extra.begin(), {"--updates", (dir / "updates").string()});
    return BackendProcess(dir / "shop.sqlite", extra);
  }
  verbix::test::TempDir dir;
  // Binary bytes, NULs included, must arrive unchanged.
  static constexpr char kInstaller[] =
      "\x7f"
      "ELF installer bytes\0\1\2";
  // The explicit length keeps the embedded NULs, where a plain C string would end at the first;
  // the minus one drops the literal's own terminator. The literal is split after \x7f because the
  // E that follows is a hex digit and would join the escape.
  std::string installer = std::string(kInstaller, sizeof kInstaller - 1);
};

TEST_F(UpdatesHttpTest, ALiveSessionIsRequired) {
  // A release is in place, so a 401 cannot be mistaken for there being nothing to offer.
  release("1.1.58");
  BackendProcess backend = start();
  struct Case {
    const char* authorization;
    const char* code;
  };
  // Only a token the store knows but whose time has passed is reported as expired. No header,
  // another scheme, a bare token and an unknown token all count as having no session.
  for (const Case& c : {Case{"", "POS_SESSION_REQUIRED"}, Case{"Bearer ", "POS_SESSION_REQUIRED"},
                        Case{"Basic dXNlcjpwdw==", "POS_SESSION_REQUIRED"},
                        Case{"till-token", "POS_SESSION_REQUIRED"},
                        Case{"Bearer any-non-blank-token", "POS_SESSION_REQUIRED"},
                        Case{"Bearer old-token", "POS_SESSION_EXPIRED"}}) {
    SCOPED_TRACE(c.authorization);
    std::map<std::string, std::string> headers;
    // The empty case sends no Authorization header at all, rather than a blank one.
    if (*c.authorization) headers["Authorization"] = c.authorization;
    for (const char* path : {kManifest, "/api/pos/update/download/verbix-pos-1.1.58"}) {
      HttpReply reply = backend.get(path, headers);
      EXPECT_EQ(reply.status, 401) << path;
      EXPECT_EQ(json::parse(reply.body)["code"], c.code);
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
  // A reported version of 1.0 is older than the release, so this 204 can only come from there
  // being no manifest for windows.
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
  // The whole object is compared, so an extra field fails the test as surely as a missing one.
  EXPECT_EQ(manifest, json({{"version", "1.1.58"},
                            {"url", url},
                            {"signature", kSignature},
                            {"size", installer.size()},
                            {"notes", "Исправления"}}));

  // The path is cut from the offered address itself, so the download follows the manifest.
  HttpReply download =
      backend.get(url.substr(url.find("/api/")),
                  {{"Authorization", "Bearer till-token"}, {"Accept", "application/octet-stream"}});
  EXPECT_EQ(download.status, 200);
  EXPECT_EQ(download.header("content-length"), std::to_string(installer.size()));
  EXPECT_EQ(download.header("content-type"), "application/octet-stream");
  EXPECT_EQ(download.body, installer);

  // A forged Host header never reaches the address the till downloads from.
  for (const char* host : {"evil.example", "tills.local:5182", "a b"}) {
    SCOPED_TRACE(host);
    HttpReply via_host =
        backend.get(kManifest, {{"Authorization", "Bearer till-token"}, {"Host", host}});
    ASSERT_EQ(via_host.status, 200);
    EXPECT_EQ(json::parse(via_host.body)["url"], url);
  }
}

TEST_F(UpdatesHttpTest, DownloadAddressesUseTheConfiguredPublicAddress) {
  release("1.1.58");
  // The configured address ends in a slash, and the joined one must not have two.
  BackendProcess backend = start({"--public-url", "https://pos.example.uz/"});
  HttpReply reply = backend.get(kManifest, kAuth);
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(json::parse(reply.body)["url"],
            "https://pos.example.uz/api/pos/update/download/verbix-pos-1.1.58");
}

TEST_F(UpdatesHttpTest, DownloadServesOnlyPlainNamesInsideTheFolder) {
  release("1.1.58");
  write(".hidden", "secret");
  std::ofstream(dir / "outside.bin") << "outside";
  // The link's target exists, so the 404 for link.bin comes from refusing the link and not from a
  // dangling one. The same holds for .hidden and outside.bin, which are real files.
  fs::create_symlink(dir / "outside.bin", dir / "updates" / "link.bin");
  BackendProcess backend = start();
  for (const char* name :
       {"..%2Foutside.bin", "%2E%2E%2Foutside.bin", ".hidden", "..", "sub%2Fverbix-pos-1.1.58",
        "missing.bin", "%2Fetc%2Fpasswd", "link.bin"}) {
    SCOPED_TRACE(name);
    HttpReply reply = backend.get(std::string("/api/pos/update/download/") + name, kAuth);
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(json::parse(reply.body)["code"], "NOT_FOUND");
  }
  // Here the dots and slashes are sent unescaped, and only the status is checked, not the body.
  EXPECT_EQ(backend.get("/api/pos/update/download/../../outside.bin", kAuth).status, 404);

  // A release whose installer is a link out of the folder is not offered either.
  write("linux-x86_64.json", json({{"version", "1.1.59"}, {"file", "link.bin"}}).dump());
  write("link.bin.minisig", kSignature);
  // The version is newer and the signature is present, so the link is the only thing left to
  // refuse. The answer is an error, not the 204 that would mean no update.
  EXPECT_EQ(backend.get(kManifest, kAuth).status, 500);
}

TEST_F(UpdatesHttpTest, BadQueriesAndBrokenManifestsAreErrorsNotOffers) {
  BackendProcess backend = start();
  // In order: no current version, a target that is a path, a version that is not a number, and no
  // target. The folder is still empty, so a well-formed query would get 204 here.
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
  // The first three have a real installer and signature beside them, so the manifest text alone is
  // at fault. The last manifest is well formed but names files that are not there.
  for (const Case& c :
       {Case{"{not json", true}, Case{R"({"version": "1.2", "file": "../x"})", true},
        Case{R"({"version": "new", "file": "verbix-pos-1.1.58"})", true},
        Case{R"({"version": "1.2", "file": "verbix-pos-1.1.58"})", false}}) {
    SCOPED_TRACE(c.manifest);
    // The folder is emptied for each case; otherwise the last one would find the installer left by
    // those before it.
    fs::remove_all(dir / "updates");
    fs::create_directories(dir / "updates");
    // This also writes a good manifest, which the next write replaces. In the other order the
    // broken manifest would be lost.
    if (c.with_files) release("1.2");
    write("linux-x86_64.json", c.manifest);
    HttpReply reply = backend.get(kManifest, kAuth);
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(json::parse(reply.body)["code"], "UPDATE_MANIFEST_INVALID");
  }
}

}  // namespace
}  // namespace verbix::backend::test
