#include "core/update/manager.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <condition_variable>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/text.h"
#include "core/storage/document_store.h"
#include "core/storage/session_store.h"
#include "core/update/commands.h"
#include "core/update/minisign.h"
#include "core/update/platform.h"
#include "support/fake_shell.h"
#include "support/files.h"
#include "support/loopback.h"
#include "support/temp_dir.h"
#include "update/elf_program.h"
#include "update/minisign_keys.h"
#include "update/paced_server.h"

namespace verbix::update {
namespace {

using test::put;
using test::slurp;

namespace fs = std::filesystem;
using test::HttpRequest;
using test::HttpResponse;

constexpr const char* kManifestPath = "/api/pos/update/manifest";
constexpr const char* kDownloadPath = "/api/pos/update/download/verbix-pos-1.1.58";
const std::string kFound(message::kFound), kNone(message::kNone), kBusy(message::kBusy);
const std::string kLabel = "verbix-pos 1.1.58 linux-x86_64";  // what operators sign 1.1.58 with
// Built before main; this works in any order of global setup because elf_program keeps its headers
// in a function-local static.
const std::string kProgram = test::elf_program("new program");

// What the backend offers: `served` as the installer, a signature over
// `signed_bytes` carrying `label` as its trusted comment.
struct Offer {
  // Equals signed_bytes for a sound offer. Tests that serve the installer from another server
  // leave it empty.
  std::string served;
  std::string signed_bytes;
  std::string url = {};  // empty: the backend's own download address
  std::string version = "1.1.58";
  std::string label = kLabel;
  json size = nullptr;  // the manifest's "size", left out when null
};

// Each test gets a fresh folder, shell, state and backend; the key pair is shared by the suite
// because making it runs minisign.
struct UpdateFlow : ::testing::Test {
  static inline test::MinisignKeys* keys = nullptr;
  static void SetUpTestSuite() { keys = new test::MinisignKeys(); }
  static void TearDownTestSuite() { delete keys; }

  test::TempDir tmp;
  fs::path data = tmp / "data", config = tmp / "config", exe = tmp / "bin" / "verbix-pos";
  test::FakeShell shell;
  ManagedState state;
  // Built from data, config, state and shell, so those members have to stay declared above it.
  CommandContext ctx{.data_dir = data, .config_dir = config, .state = state, .shell = &shell};
  CommandTable table;

  // What the backend answers; changed by the tests.
  std::mutex backend_mutex;
  HttpResponse manifest_answer{.status = 204, .reason = "No Content"};
  HttpResponse download_answer;
  std::function<void()> on_manifest_request;
  // Declared last, so it is built after the mutex and answers its handler reads, and destroyed
  // before them.
  test::HttpServer server{[this](const HttpRequest& r) { return answer(r); }};

  void SetUp() override {
    register_commands(table);
    state.install(std::make_shared<UpdateManager>(config_for(
        server.url(std::string(kManifestPath) +
                   "?target={{target}}&arch={{arch}}&currentVersion={{current_version}}"))));
    // The old content is what tests look for after a refusal, and the mode is what the replaced
    // program must still have.
    put(exe, "old program");
    ::chmod(exe.c_str(), 0755);
  }

  UpdateConfig config_for(std::string url_template) {
    return UpdateConfig{.manifest_url_template = std::move(url_template),
                        .public_key = keys->public_base64(),
                        .current_version = "1.1.57",
                        .target = "linux",
                        .arch = "x86_64",
                        .executable = exe};
  }

  HttpResponse answer(const HttpRequest& r) {
    // The hook is copied under the lock and called outside it. The hook of the busy test blocks
    // for seconds, and holding backend_mutex meanwhile would stall other requests and any test
    // code that changes the answers.
    std::function<void()> hook;
    {
      std::lock_guard lock(backend_mutex);
      hook = on_manifest_request;
    }
    // Matched by prefix because the query string follows the path; the download path below must
    // match in full.
    if (r.target.starts_with(kManifestPath)) {
      if (hook) hook();
      // Locked again after the hook, so the answer is the one in force when the hook returns.
      std::lock_guard lock(backend_mutex);
      return manifest_answer;
    }
    std::lock_guard lock(backend_mutex);
    if (r.target == kDownloadPath) return download_answer;
    return HttpResponse{.status = 404, .reason = "Not Found"};
  }

  void sign_in(const json& session) {
    // The session is sealed with the sealer for this test's config folder, the same folder that
    // ctx hands to the commands.
    auto file = storage::data_file(data, storage::kSessionFile).value();
    ASSERT_TRUE(storage::write_session(file, *storage::user_sealer(config), session).has_value());
  }

  // The signature covers signed_bytes, not served, so giving two different texts produces an
  // installer that fails verification.
  void offer(const Offer& o) { offer_signed(o, keys->sign(o.signed_bytes, o.label)); }
  void offer_signed(const Offer& o, const std::string& signature) {
    json m = {{"version", o.version},
              {"url", o.url.empty() ? server.url(kDownloadPath) : o.url},
              {"signature", signature},
              {"notes", "Букеты"}};
    // The key is absent, not null, when a test names no size, so the manifest then makes no claim
    // about the length.
    if (!o.size.is_null()) m["size"] = o.size;
    // Both answers change under one lock, so no request meets half of a new offer. A test that
    // wants a different answer must set it after this call, which overwrites both.
    std::lock_guard lock(backend_mutex);
    manifest_answer = HttpResponse{.body = m.dump()};
    download_answer = HttpResponse{.body = o.served};
  }
  void offer_program() { offer({kProgram, kProgram}); }

  // Nothing of the offer reached the program file, and no "verified" was shown.
  void expect_untouched() {
    EXPECT_EQ(slurp(exe), "old program");
    // Events add up over the whole test, so call this before any install that is meant to succeed.
    for (const auto& e : events()) EXPECT_NE(e["message"], message::kVerified);
    EXPECT_FALSE(pre_update_copies_exist());
  }

  // A failed update is expected as a status whose state is "error"; value() is there for the
  // invocation itself, which must succeed.
  json call(std::string_view name) { return table.invoke(name, json::object(), ctx).value(); }

  std::vector<json> events() {
    // Returns copies taken under the shell's lock, because events may be added while a command
    // runs and one test calls this from a server thread.
    std::lock_guard lock(shell.mutex);
    std::vector<json> out;
    for (const auto& e : shell.events) {
      EXPECT_EQ(e.event, kStatusEvent);
      EXPECT_TRUE(e.target.empty());
      out.push_back(e.payload);
    }
    return out;
  }
  std::vector<std::string> event_states() {
    std::vector<std::string> out;
    for (const auto& e : events()) out.push_back(e["state"]);
    return out;
  }
  std::vector<HttpRequest> requests_to(std::string_view prefix) {
    std::vector<HttpRequest> out;
    for (auto& r : server.requests())
      if (r.target.starts_with(prefix)) out.push_back(r);
    return out;
  }
  bool pre_update_copies_exist() {
    return fs::exists(data / "offline-data.json.pre-update") ||
           fs::exists(data / "pos-session.json.pre-update");
  }
};

TEST_F(UpdateFlow, StartsIdleAndRegistersCommandsInOrder) {
  // Before the first check there is neither a message nor a checkedAt.
  EXPECT_EQ(call("app_update_get_status"), (json{{"state", "idle"}, {"currentVersion", "1.1.57"}}));
  ASSERT_EQ(table.commands().size(), 3u);
  EXPECT_EQ(table.commands()[0].name, "app_update_get_status");
  EXPECT_FALSE(table.commands()[0].async());
  EXPECT_EQ(table.commands()[1].name, "app_update_check");
  EXPECT_TRUE(table.commands()[1].async());
  EXPECT_EQ(table.commands()[2].name, "app_update_install");
  EXPECT_TRUE(table.commands()[2].async());
  EXPECT_TRUE(events().empty());
}

TEST_F(UpdateFlow, NoUsableSessionIsAnErrorWithoutAnyRequest) {
  // After the missing file come a null session, one without a token, a token that is a number, one
  // of blanks only, and one whose line break would start a header of its own.
  const std::vector<std::optional<json>> sessions = {
      std::nullopt,  // never signed in
      json(nullptr),
      json{{"session", {{"id", 1}}}},
      json{{"token", 42}},
      json{{"token", "  \t "}},
      json{{"token", "abc\r\nX-Injected: 1"}},
  };
  // The case without a file has to come first, since each later case leaves a session file behind.
  for (const auto& session : sessions) {
    SCOPED_TRACE(session ? session->dump() : "no file");
    if (session) sign_in(*session);
    for (const char* command : {"app_update_check", "app_update_install"}) {
      json s = call(command);
      EXPECT_EQ(s["state"], "error");
      EXPECT_EQ(s["message"], message::kNoSession);
    }
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdateFlow, CheckSendsTokenAndPlatformAndReportsTheOffer) {
  // The blanks around the token must be gone from the Authorization header checked below.
  sign_in({{"token", "  tok-1 "}, {"session", {{"cashier", "Анна"}}}});
  offer_program();
  json s = call("app_update_check");
  // The time differs on each run, so it is checked by itself and then copied into the expected
  // status.
  ASSERT_TRUE(s["checkedAt"].is_string());
  EXPECT_FALSE(s["checkedAt"].get<std::string>().empty());
  EXPECT_EQ(s, (json{{"state", "available"},
                     {"currentVersion", "1.1.57"},
                     {"updateVersion", "1.1.58"},
                     {"checkedAt", s["checkedAt"]},
                     {"message", kFound}}));
  EXPECT_EQ(event_states(), (std::vector<std::string>{"checking", "available"}));
  EXPECT_EQ(events()[0]["message"], message::kChecking);
  // The last event and the command's return value must be the same status, so a listener and the
  // caller see one result.
  EXPECT_EQ(events().back(), s);
  auto reqs = requests_to(kManifestPath);
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].target,
            std::string(kManifestPath) + "?target=linux&arch=x86_64&currentVersion=1.1.57");
  EXPECT_EQ(reqs[0].headers["authorization"], "Bearer tok-1");
  // A check reads the manifest and leaves the installer alone.
  EXPECT_TRUE(requests_to("/api/pos/update/download").empty());
}

TEST_F(UpdateFlow, NothingNewerLeavesIdleAndClearsTheOffer) {
  sign_in({{"token", "tok"}});
  struct Case {
    const char* name;
    HttpResponse answer;
  };
  const std::vector<Case> cases = {
      {"no content", HttpResponse{.status = 204, .reason = "No Content"}},
      {"same version",
       HttpResponse{.body = R"({"version":"1.1.57","url":"http://x/","signature":"s"})"}},
      // Numeric, not textual: 1.1.9 is older than 1.1.57.
      {"older version",
       HttpResponse{.body = R"({"version":"1.1.9","url":"http://x/","signature":"s"})"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A real offer is found first in each round, so there is something for the next answer to
    // clear.
    offer_program();
    ASSERT_EQ(call("app_update_check")["state"], "available");
    {
      std::lock_guard lock(backend_mutex);
      manifest_answer = c.answer;
    }
    json s = call("app_update_check");
    EXPECT_EQ(s, (json{{"state", "idle"},
                       {"currentVersion", "1.1.57"},
                       {"checkedAt", s["checkedAt"]},
                       {"message", kNone}}));
    // The install must find nothing to do: a remembered 1.1.58 would show up as an updateVersion
    // here or as a download request below.
    json installed = call("app_update_install");
    EXPECT_EQ(installed["state"], "idle");
    EXPECT_EQ(installed["message"], kNone);
    EXPECT_FALSE(installed.contains("updateVersion"));
  }
  EXPECT_TRUE(requests_to("/api/pos/update/download").empty());
  EXPECT_EQ(slurp(exe), "old program");
}

TEST_F(UpdateFlow, ManifestFailuresAreErrorStatesWithTheirText) {
  sign_in({{"token", "tok"}});
  struct Case {
    HttpResponse answer;
    std::string message;
  };
  // For a refused request the text gives the status and ignores the body. The other cases answer
  // 200 with text that is not JSON, lacks a signature, or has a version that is not a dotted
  // number.
  const std::vector<Case> cases = {
      {{.status = 401, .reason = "Unauthorized", .body = R"({"error":"x","code":"UNAUTHORIZED"})"},
       "Manifest request failed with status: 401"},
      {{.status = 500, .reason = "Server Error"}, "Manifest request failed with status: 500"},
      {{.body = "<html>"}, "invalid update manifest: not a JSON object"},
      {{.body = R"({"version":"1.1.58","url":"http://127.0.0.1/x"})"},
       "invalid update manifest: no signature"},
      {{.body = R"({"version":"v2","url":"http://127.0.0.1/x","signature":"s"})"},
       "invalid update manifest: bad version \"v2\""},
  };
  for (const auto& c : cases) {
    {
      std::lock_guard lock(backend_mutex);
      manifest_answer = c.answer;
    }
    json s = call("app_update_check");
    EXPECT_EQ(s["state"], "error");
    EXPECT_EQ(s["message"], c.message);
    // The backend was asked and did answer, so the time of the check is kept even though the
    // result is an error.
    EXPECT_TRUE(s.contains("checkedAt"));
  }
}

TEST_F(UpdateFlow, UnreachableServerAndBadAddressAreErrors) {
  sign_in({{"token", "tok"}});
  // Nothing listens on this port, so the connection fails and the text after the colon describes
  // the transport, not an HTTP status.
  UpdateManager offline(config_for("http://127.0.0.1:" + std::to_string(test::unused_port()) +
                                   "/api/pos/update/manifest"));
  AppUpdateStatus s = offline.check(ctx);
  EXPECT_EQ(s.state, "error");
  EXPECT_TRUE(s.message->starts_with("Manifest request failed: ")) << *s.message;

  // One text is no address at all and the other has a scheme that is not HTTP. Both still hold a
  // placeholder, so the template is filled in or refused without a request going out.
  for (const char* bad : {"not an address {{target}}", "file:///etc/passwd?{{arch}}"}) {
    UpdateManager broken(config_for(bad));
    s = broken.check(ctx);
    EXPECT_EQ(s.state, "error");
    EXPECT_TRUE(s.message->starts_with("Некорректный адрес сервера обновлений: ")) << *s.message;
    // An address refused this way leaves checked_at unset, unlike a manifest request that was
    // answered with an error.
    EXPECT_FALSE(s.checked_at.has_value());
  }
}

TEST_F(UpdateFlow, SignedUpdateSecuresDataAndReplacesTheProgram) {
  sign_in({{"token", "tok"}});
  ASSERT_TRUE(storage::write_document(data / "offline-data.json", json{{"queue", {1, 2}}}));
  // The manifest names the exact size here, so the test also covers a download that matches its
  // announced length.
  offer({.served = kProgram, .signed_bytes = kProgram, .size = kProgram.size()});

  json s = call("app_update_install");
  // The whole object is compared, so a stray checkedAt would fail: an install does not count as a
  // check.
  EXPECT_EQ(s, (json{{"state", "ready"},
                     {"currentVersion", "1.1.57"},
                     {"updateVersion", "1.1.58"},
                     {"downloadPercent", 100},
                     {"message", message::kInstalled}}));
  EXPECT_EQ(slurp(exe), kProgram);
  struct stat st {};
  // The new file must carry the old one's permission bits; without the execute bits the program
  // could not be started again.
  ASSERT_EQ(::stat(exe.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  // The folder held one file before the install and must hold one after it.
  EXPECT_EQ(std::distance(fs::directory_iterator(exe.parent_path()), fs::directory_iterator()), 1)
      << "temporary file left beside the program";

  // Each copy is compared with its original, which must still be there, so securing the data means
  // copying and not moving.
  for (const char* name : {"offline-data.json", "pos-session.json"}) {
    fs::path copy = data / (std::string(name) + ".pre-update");
    ASSERT_TRUE(fs::exists(copy)) << name;
    EXPECT_EQ(slurp(copy), slurp(data / name)) << name;
  }
  auto states = event_states();
  // How many "downloading" events appear depends on how the data arrives in chunks, so just the
  // first event and the last three are fixed.
  ASSERT_GE(states.size(), 4u);
  EXPECT_EQ(states.front(), "downloading");
  EXPECT_EQ(std::vector<std::string>(states.end() - 3, states.end()),
            (std::vector<std::string>{"ready", "installing", "ready"}));
  // Counted from the end: size - 3 is the "ready" that follows verification, size - 2 is
  // "installing", and the last is the "ready" that follows the replacement.
  EXPECT_EQ(events()[states.size() - 3]["message"], message::kVerified);
  EXPECT_EQ(events()[states.size() - 2]["message"], message::kInstalling);
  EXPECT_FALSE(events().front().contains("checkedAt"));

  auto downloads = requests_to(kDownloadPath);
  ASSERT_FALSE(downloads.empty());
  EXPECT_EQ(downloads.back().headers["authorization"], "Bearer tok");
  EXPECT_EQ(downloads.back().headers["accept"], "application/octet-stream");
}

TEST_F(UpdateFlow, TamperedInstallerNeverReachesReady) {
  sign_in({{"token", "tok"}});
  ASSERT_TRUE(storage::write_document(data / "offline-data.json", json{{"queue", {1}}}));
  // The signature is over kProgram alone, so the extra text makes the served bytes differ from the
  // signed ones.
  offer({kProgram + ", changed on the way", kProgram});
  json s = call("app_update_install");
  EXPECT_EQ(s["state"], "error");
  EXPECT_EQ(s["message"], "signature verification failed");
  for (const auto& e : events()) {
    EXPECT_NE(e["state"], "ready");
    EXPECT_NE(e["message"], message::kVerified);
  }
  EXPECT_EQ(slurp(exe), "old program");
  // The data files are copied only for an installer that has passed verification, so no copy may
  // exist here.
  EXPECT_FALSE(pre_update_copies_exist());
}

TEST_F(UpdateFlow, FailedDownloadReportsTheStatus) {
  sign_in({{"token", "tok"}});
  offer_program();
  {
    std::lock_guard lock(backend_mutex);
    // Set after the offer, which would overwrite it; the manifest stays valid, so the failure
    // comes from the download step.
    download_answer = HttpResponse{.status = 404, .reason = "Not Found", .body = "{}"};
  }
  json s = call("app_update_install");
  EXPECT_EQ(s["state"], "error");
  EXPECT_EQ(s["message"], "Download request failed with status: 404");
  // The error keeps the percentage reached, which is still the starting 0.
  EXPECT_EQ(s["downloadPercent"], 0);
  EXPECT_EQ(event_states(), (std::vector<std::string>{"downloading", "error"}));
  EXPECT_EQ(slurp(exe), "old program");
}

TEST_F(UpdateFlow, ProgressIsPublishedForEveryChunk) {
  sign_in({{"token", "tok"}});
  // The headers must be shorter than 1000 bytes, so that padding reaches exactly 1000 and each
  // piece of 300 is a round 30 percent.
  std::string program = test::elf_program("");
  ASSERT_LT(program.size(), 1000u);
  program.resize(1000, 'p');
  auto progress_events = [this] {
    std::size_t n = 0;
    for (const auto& e : events())
      if (e["state"] == "downloading") ++n;
    // The test for zero matters because n is unsigned: 0 - 1 would wrap to a huge count and
    // release the pieces at once.
    return n == 0 ? 0 : n - 1;  // the first one starts the download at 0
  };
  // After piece n the server waits for n progress events, so the client has reported one piece
  // before the next goes out. Without this, several pieces could arrive as one chunk and some
  // percentages would be missing.
  test::PacedServer paced(program, 300,
                          [&](std::size_t pieces) { return progress_events() >= pieces; });
  offer({"", program, paced.url("/installer")});

  json s = call("app_update_install");
  EXPECT_EQ(s["state"], "ready") << s.dump();
  std::vector<int> percents;
  for (const auto& e : events())
    if (e["state"] == "downloading") percents.push_back(e["downloadPercent"]);
  // The start gives 0, three pieces of 300 give 30, 60 and 90, and the last 100 bytes give 100.
  EXPECT_EQ(percents, (std::vector<int>{0, 30, 60, 90, 100}));
  auto all = events();
  auto verified = std::find_if(all.begin(), all.end(),
                               [](const json& e) { return e["message"] == message::kVerified; });
  ASSERT_NE(verified, all.end());
  EXPECT_EQ((*verified)["downloadPercent"], 100);
}

TEST_F(UpdateFlow, ADownloadThatCrawlsBelowTheFloorIsEnded) {
  sign_in({{"token", "tok"}});
  std::string program = test::elf_program("");
  program.resize(1000, 'p');
  // Two bytes every half second: the whole installer would take four minutes.
  const auto start = std::chrono::steady_clock::now();
  // Piece n counts as delivered at start + n * 500 ms, whatever the client does, which gives about
  // 4 bytes a second.
  test::PacedServer trickle(program, 2, [start](std::size_t pieces) {
    return std::chrono::steady_clock::now() >= start + pieces * std::chrono::milliseconds(500);
  });
  UpdateConfig slow = config_for(server.url(std::string(kManifestPath)));
  // About 4 bytes a second is far below this floor of 100, so the download should end soon after
  // the one second allowed. Both numbers appear in the expected message.
  slow.download_min_speed = 100;
  slow.download_stall_time = std::chrono::seconds(1);
  // The command takes its manager from the state, so the slow settings have to be installed there
  // before the call.
  state.install(std::make_shared<UpdateManager>(slow));
  offer({"", program, trickle.url("/installer")});

  json s = call("app_update_install");
  EXPECT_EQ(s["state"], "error") << s.dump();
  EXPECT_EQ(s["message"],
            message::not_downloaded("сервер передавал его медленнее 100 Б/с дольше 1 с"));
  expect_untouched();
}

TEST_F(UpdateFlow, UnreadableOfflineDataCancelsBeforeInstalling) {
  sign_in({{"token", "tok"}});
  offer_program();
  // An empty file and JSON cut off in the middle: both exist, so they cannot be skipped like a
  // missing file.
  for (const std::string text : {"", "{\"queue\": ["}) {
    SCOPED_TRACE(text);
    put(data / "offline-data.json", text);
    // Cleared for each text, so the check for "installing" looks at this round's events alone.
    shell.events.clear();
    json s = call("app_update_install");
    EXPECT_EQ(s["state"], "error");
    const std::string expected_start =
        "Обновление отменено: локальные данные не удалось безопасно сохранить "
        "(файловая операция не удалась: offline-data.json: invalid JSON before update (";
    // The parser's own wording stands between the fixed start and the closing brackets, so it is
    // left unchecked.
    EXPECT_TRUE(s["message"].get<std::string>().starts_with(expected_start)) << s["message"];
    EXPECT_TRUE(s["message"].get<std::string>().ends_with("))"));
    for (const auto& e : events()) EXPECT_NE(e["state"], "installing");
    EXPECT_EQ(slurp(exe), "old program");
    EXPECT_FALSE(pre_update_copies_exist());
    EXPECT_EQ(slurp(data / "offline-data.json"), text) << "the original must stay as it was";
  }
}

TEST_F(UpdateFlow, MissingDataFilesAreSkippedAndInstallFailureIsReported) {
  // Only the session exists; the program folder does not.
  sign_in({{"token", "tok"}});
  offer_program();
  UpdateConfig cfg = config_for(server.url(kManifestPath));
  // Only the target folder is wrong. The download and signature are good, so the failure comes
  // from the replacement step, after the data was secured.
  cfg.executable = tmp / "missing-folder" / "verbix-pos";
  UpdateManager manager(cfg);
  AppUpdateStatus s = manager.install(ctx);
  EXPECT_EQ(s.state, "error");
  EXPECT_TRUE(s.message->starts_with("installing the update failed: ")) << *s.message;
  // No offline data was written, so there is nothing to copy and its absence must not stop the
  // update; the session file does exist and is copied.
  EXPECT_FALSE(fs::exists(data / "offline-data.json.pre-update"));
  EXPECT_TRUE(fs::exists(data / "pos-session.json.pre-update"));
  // A failed install must not create the folder it was missing.
  EXPECT_FALSE(fs::exists(tmp / "missing-folder"));
}

TEST_F(UpdateFlow, SecondCallWhileBusyAnswersAtOnce) {
  sign_in({{"token", "tok"}});
  offer_program();
  std::mutex m;
  std::condition_variable cv;
  bool arrived = false, release = false;
  {
    std::lock_guard lock(backend_mutex);
    // Holds the first check inside its manifest request until release is set, which keeps the
    // manager busy for as long as the test needs. The ten seconds bound the wait if the test stops
    // early.
    on_manifest_request = [&] {
      std::unique_lock lock(m);
      arrived = true;
      cv.notify_all();
      cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
    };
  }
  json first;
  std::thread running([&] { first = call("app_update_check"); });
  {
    std::unique_lock lock(m);
    // Waiting for the request to arrive proves the first check is under way; otherwise the calls
    // below might run before it.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return arrived; }));
  }
  for (const char* command : {"app_update_check", "app_update_install"}) {
    json busy = call(command);
    // The busy answer keeps the state of the running operation, so an install attempted during a
    // check also reports "checking".
    EXPECT_EQ(busy["state"], "checking") << command;
    EXPECT_EQ(busy["message"], kBusy) << command;
  }
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  running.join();
  {
    std::lock_guard lock(backend_mutex);
    // The hook refers to locals of this test, and the server outlives them.
    on_manifest_request = nullptr;
  }
  EXPECT_EQ(first["state"], "available");
  EXPECT_EQ(requests_to(kManifestPath).size(), 1u);
  // One event starts the first check, one comes from each of the two busy calls, and one ends the
  // check.
  EXPECT_EQ(event_states(),
            (std::vector<std::string>{"checking", "checking", "checking", "available"}));
  // The flag is free again afterwards.
  EXPECT_EQ(call("app_update_check")["message"], kFound);
}

TEST_F(UpdateFlow, TokenIsNotSentToAnotherServer) {
  sign_in({{"token", "tok"}});
  test::HttpServer mirror([](const HttpRequest&) { return HttpResponse{.body = kProgram}; });
  // The mirror listens on another port of the same host, which makes it another origin.
  offer({"", kProgram, mirror.url("/files/verbix-pos")});
  EXPECT_EQ(call("app_update_install")["state"], "ready");
  ASSERT_EQ(mirror.requests().size(), 1u);
  EXPECT_EQ(mirror.requests()[0].headers.count("authorization"), 0u);
  // The token is withheld from the mirror alone; the backend still received it with the manifest
  // request.
  EXPECT_EQ(requests_to(kManifestPath).at(0).headers["authorization"], "Bearer tok");
}

TEST_F(UpdateFlow, RedirectedDownloadsKeepTheTokenToItsOrigin) {
  sign_in({{"token", "tok"}});
  test::HttpServer mirror([](const HttpRequest&) { return HttpResponse{.body = kProgram}; });
  offer_program();
  {
    std::lock_guard lock(backend_mutex);
    // The manifest names the backend's own address, so the first request may carry the token. The
    // redirect then leads to another origin, and the token must be dropped on the way.
    download_answer = HttpResponse{
        .status = 302, .reason = "Found", .headers = {{"Location", mirror.url("/files/x")}}};
  }
  EXPECT_EQ(call("app_update_install")["state"], "ready");
  EXPECT_EQ(requests_to(kDownloadPath).at(0).headers["authorization"], "Bearer tok");
  ASSERT_EQ(mirror.requests().size(), 1u);
  EXPECT_EQ(mirror.requests()[0].headers.count("authorization"), 0u);

  {
    std::lock_guard lock(backend_mutex);
    // A redirect target is held to HTTP too; followed, this one would read a local file as the
    // installer.
    download_answer = HttpResponse{
        .status = 302, .reason = "Found", .headers = {{"Location", "file:///etc/passwd"}}};
  }
  json s = call("app_update_install");
  EXPECT_EQ(s["state"], "error");
  EXPECT_TRUE(s["message"].get<std::string>().starts_with("Download request failed: ")) << s;
}

// Signature confusion: a valid pre-hashed signature relabelled as legacy
// verifies over the 64-byte BLAKE2b digest of the signed program, which the
// server then serves as the "installer".
TEST_F(UpdateFlow, RelabelledSignatureOverTheDigestIsRefused) {
  sign_in({{"token", "tok"}});
  // 64 bytes, the unkeyed BLAKE2b length that a pre-hashed minisign signature is made over.
  std::string digest(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                     reinterpret_cast<const unsigned char*>(kProgram.data()), kProgram.size(),
                     nullptr, 0);
  // The label is correct and current, so nothing but the algorithm bytes can cause the refusal.
  offer_signed({.served = digest},
               test::MinisignKeys::relabel_as_legacy(keys->sign(kProgram, kLabel)));
  for (const char* command : {"app_update_check", "app_update_install"}) {
    json s = call(command);
    EXPECT_EQ(s["state"], "error") << command;
    EXPECT_EQ(s["message"], kLegacyRefused) << command;
  }
  // Both commands refuse while reading the manifest, before asking for the installer.
  EXPECT_TRUE(requests_to(kDownloadPath).empty());
  expect_untouched();
}

// Whatever the signature covers, only a program this machine runs replaces the till's.
TEST_F(UpdateFlow, InstallerMustBeAProgramForThisMachine) {
  sign_in({{"token", "tok"}});
  // Picks a machine type that differs from the running one on any platform, so the altered header
  // is foreign everywhere.
  const unsigned other_machine = platform::kElfMachine == EM_X86_64 ? EM_AARCH64 : EM_X86_64;
  struct Case {
    const char* what;
    std::string installer;
    std::string problem;
  };
  // The 64-byte blob is long enough for a 64-bit header and starts with the first ELF magic byte,
  // but the rest does not match. With 56-byte entries, a count of 0xffff needs 3,669,960 bytes of
  // program headers, far past the end of the file. Forty bytes are fewer than an ELF header has.
  const std::vector<Case> cases = {
      {"a script", "#!/bin/sh\necho new\n", "файл не является программой (нет заголовка ELF)"},
      {"a digest-sized blob", std::string(64, '\x7f'),
       "файл не является программой (нет заголовка ELF)"},
      {"another machine's build",
       test::elf_program("new", [&](test::ElfHeader& h) { h.e_machine = other_machine; }),
       "программа для другой архитектуры, нужна " + std::string(platform::kArch)},
      {"an object file", test::elf_program("new", [](test::ElfHeader& h) { h.e_type = ET_REL; }),
       "это не исполняемый файл"},
      {"program headers past the end",
       test::elf_program("new", [](test::ElfHeader& h) { h.e_phnum = 0xffff; }),
       "повреждённый заголовок ELF"},
      {"a cut header", kProgram.substr(0, 40), "файл короче заголовка ELF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each installer is signed as served, so verification has nothing to object to and the refusal
    // must come from the look at the program itself.
    offer({c.installer, c.installer});
    json s = call("app_update_install");
    EXPECT_EQ(s["state"], "error");
    EXPECT_EQ(s["message"], message::refused(c.problem));
    expect_untouched();
  }
}

// Rollback: the signed label binds the installer to a version and a platform,
// so a genuinely signed old build cannot be offered as a newer one.
TEST_F(UpdateFlow, OffersThatTheSignedLabelDoesNotBackAreRefusedBeforeDownload) {
  sign_in({{"token", "tok"}});
  struct Case {
    std::string version;
    std::string label;  // empty: minisign's own trusted comment
    std::string problem;
  };
  // The installed version is 1.1.57. A label must name a newer version, the same version as the
  // manifest, and this platform. So 1.1.60 is refused although it is newer, because the manifest
  // offers 1.1.58.
  const std::vector<Case> cases = {
      {"99.0", "verbix-pos 1.1.50 linux-x86_64",
       "подписанная версия 1.1.50 не новее установленной 1.1.57"},
      {"1.1.58", "verbix-pos 1.1.57 linux-x86_64",
       "подписанная версия 1.1.57 не новее установленной 1.1.57"},
      {"1.1.58", "verbix-pos 1.1.60 linux-x86_64", "подписана версия 1.1.60, а предложена 1.1.58"},
      {"1.1.58", "verbix-pos 1.1.58 linux-aarch64",
       "подписана сборка для linux-aarch64, а эта касса linux-x86_64"},
      {"1.1.58", "",
       "подпись не называет версию и платформу (нужна строка «verbix-pos <версия> linux-x86_64»)"},
      {"1.1.58", "other-app 1.1.58 linux-x86_64",
       "подпись не называет версию и платформу (нужна строка «verbix-pos <версия> linux-x86_64»)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    offer({.served = kProgram, .signed_bytes = kProgram, .version = c.version, .label = c.label});
    // A plain check must refuse as well, so the user is not told of an update that the install
    // would then turn down.
    for (const char* command : {"app_update_check", "app_update_install"}) {
      json s = call(command);
      EXPECT_EQ(s["state"], "error") << command;
      EXPECT_EQ(s["message"], message::refused(c.problem)) << command;
    }
  }
  // The label can be judged from the manifest's signature text alone, so no installer is
  // requested.
  EXPECT_TRUE(requests_to(kDownloadPath).empty());
  // Has to run before the successful install below, which replaces the program and publishes the
  // verified message.
  expect_untouched();

  // The same version written another way is the same version.
  offer(
      {.served = kProgram, .signed_bytes = kProgram, .label = "verbix-pos 1.1.58.0 linux-x86_64"});
  EXPECT_EQ(call("app_update_install")["state"], "ready");
}

// A server that drips its answer (2 bytes a second) is cut off when the
// whole request has taken its time limit.
TEST_F(UpdateFlow, DrippingServersAreCutOffByTheTimeLimit) {
  sign_in({{"token", "tok"}});
  auto dripping = [](std::string body) {
    auto start = std::chrono::steady_clock::now();
    // One byte per piece; byte n is followed by the next one no earlier than n * 500 ms after the
    // server was made.
    return std::make_unique<test::PacedServer>(std::move(body), 1, [start](std::size_t n) {
      return std::chrono::steady_clock::now() - start >= n * std::chrono::milliseconds(500);
    });
  };

  // This text is 20 bytes, so sending it takes about ten seconds, far more than the 300 ms allowed
  // below.
  auto slow_manifest = dripping(json{{"version", "1.1.58"}}.dump());
  UpdateConfig manifest_cfg = config_for(slow_manifest->url("/api/pos/update/manifest"));
  manifest_cfg.manifest_time_limit = std::chrono::milliseconds(300);
  AppUpdateStatus checked = UpdateManager(manifest_cfg).check(ctx);
  EXPECT_EQ(checked.state, "error");
  EXPECT_EQ(checked.message, message::manifest_not_received("сервер не передал его за 300 мс"));

  auto slow_installer = dripping(kProgram);
  offer({"", kProgram, slow_installer->url("/installer")});
  UpdateConfig download_cfg = config_for(server.url(kManifestPath));
  // Only the download limit is lowered, and the manifest comes from the ordinary backend, so the
  // time runs out on the installer.
  download_cfg.download_time_limit = std::chrono::milliseconds(300);
  AppUpdateStatus installed = UpdateManager(download_cfg).install(ctx);
  EXPECT_EQ(installed.state, "error");
  EXPECT_EQ(installed.message, message::not_downloaded("сервер не передал его за 300 мс"));
  expect_untouched();
}

// The installer is capped in size: by the manifest's "size" when it names
// one, otherwise by the configured limit, announced or streamed.
TEST_F(UpdateFlow, OversizedDownloadsAreCutOff) {
  sign_in({{"token", "tok"}});
  // Frames the body as a single HTTP chunk with its size in hex, then the empty closing chunk:
  // "hello" becomes "5\r\nhello\r\n0\r\n\r\n".
  auto chunked = [](const std::string& body) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%zx", body.size());
    return std::string(hex) + "\r\n" + body + "\r\n0\r\n\r\n";
  };
  const std::string kBig = kProgram + std::string(4096, 'x');
  // The plain program fits with 1000 bytes to spare, while kBig, 4096 bytes longer, is 3096 over
  // the cap.
  const std::uint64_t cap = kProgram.size() + 1000;
  struct Case {
    const char* what;
    Offer offer;
    HttpResponse download;
    std::string message;
  };
  // The first two cases exceed the configured cap. In the last two the program fits the cap but is
  // one byte longer or shorter than the manifest's size, so that size acts both as a tighter limit
  // and as the exact length expected.
  const std::vector<Case> cases = {
      {"announced beyond the cap",
       {kBig, kBig},
       {.body = kBig},
       message::not_downloaded("ответ больше " + byte_size_text(cap))},
      {"streamed beyond the cap",
       {kBig, kBig},
       {.headers = {{"Transfer-Encoding", "chunked"}}, .body = chunked(kBig)},
       message::not_downloaded("ответ больше " + byte_size_text(cap))},
      {"beyond the manifest's size",
       {.served = kProgram, .signed_bytes = kProgram, .size = kProgram.size() - 1},
       {.body = kProgram},
       message::not_downloaded("ответ больше " + byte_size_text(kProgram.size() - 1))},
      {"short of the manifest's size",
       {.served = kProgram, .signed_bytes = kProgram, .size = kProgram.size() + 1},
       {.body = kProgram},
       message::not_downloaded("получено " + std::to_string(kProgram.size()) + " Б вместо " +
                               std::to_string(kProgram.size() + 1) + " Б, названных сервером")},
  };
  UpdateConfig cfg = config_for(server.url(kManifestPath));
  cfg.max_installer_bytes = cap;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    offer(c.offer);
    {
      std::lock_guard lock(backend_mutex);
      // Replaces the answer that offer() has just set, so this has to follow it.
      download_answer = c.download;
    }
    AppUpdateStatus s = UpdateManager(cfg).install(ctx);
    EXPECT_EQ(s.state, "error");
    EXPECT_EQ(s.message, c.message);
    expect_untouched();
  }

  // A manifest is small; a size the till could never accept is a broken manifest.
  for (const json& size : {json(0), json(-1), json(1.5), json("100"), json(cap + 1)}) {
    // Zero, a negative number, a fraction and a string are no usable sizes; cap + 1 is a proper
    // number, but one byte more than this configuration accepts.
    offer({.served = kProgram, .signed_bytes = kProgram, .size = size});
    AppUpdateStatus s = UpdateManager(cfg).check(ctx);
    EXPECT_EQ(s.state, "error") << size;
    EXPECT_EQ(s.message, "invalid update manifest: bad size") << size;
  }
  {
    std::lock_guard lock(backend_mutex);
    // One byte over 1 MiB, 1,048,577 in all. The message is about the length, so the blanks are
    // never judged as JSON.
    manifest_answer = HttpResponse{.body = std::string((1 << 20) + 1, ' ')};
  }
  EXPECT_EQ(UpdateManager(cfg).check(ctx).message,
            message::manifest_not_received("ответ больше 1 МиБ"));
}

}  // namespace
}  // namespace verbix::update
