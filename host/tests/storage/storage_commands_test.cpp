/*
 * Runs the storage commands through the command table on temporary folders, then compares both the
 * returned value and the bytes left on disk. Documents go in as the value argument or as attached
 * text. Offline data is stored as plain JSON, while a session is sealed with a key from the config
 * folder and stored as hex inside an envelope. Many tests place files by hand first, to reproduce
 * damage, an interrupted replace or older content, and then check whether a read repairs the file,
 * sets it aside or leaves it alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "core/storage/commands.h"
#include "core/storage/document_store.h"
#include "core/storage/sealer.h"
#include "support/command_harness.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace verbix {
namespace {

using test::put;
using test::slurp;

namespace fs = std::filesystem;

// Leads the errors that arise while reading or writing files. Errors about arguments are compared
// without it.
const std::string kFail = "файловая операция не удалась: ";
// What a written offline document leaves in the data folder.
const std::vector<std::string> kOfflineFiles = {"offline-data.json", "offline-data.json.lock"};

// A text shorter than the prefix is simply unequal: compare cuts the range at the end of the text
// and does not throw, as position 0 is valid even in an empty one.
bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// googletest builds a new fixture object for each test, so the commands are registered again every
// time and changes to ctx, such as a cleared data folder, do not reach the next test.
struct StorageCommands : ::testing::Test, test::CommandHarness {
  void SetUp() override { storage::register_commands(table); }
  fs::path file(std::string_view name) const { return ctx.data_dir / name; }
  // The answer expected from a successful write or clear: an object with the full path of the
  // file.
  json path_of(std::string_view name) const { return json{{"path", file(name).string()}}; }
  // The session file's text for `clear` sealed with this user's key.
  std::string sealed_envelope(std::string_view clear) const {
    // Uses the same config folder as the commands, so pos_session_read can open the result. This
    // lets a test choose clear text that pos_session_write would not produce, such as broken JSON.
    auto sealed = storage::user_sealer(ctx.config_dir)
                      ->seal(std::vector<std::uint8_t>(clear.begin(), clear.end()));
    // The error is read only if the check fails. The test then goes on with empty bytes through
    // value_or below.
    EXPECT_TRUE(sealed.has_value()) << sealed.error();
    std::string hex;
    for (auto b : sealed.value_or(storage::Bytes{})) {
      // Room for two digits and the closing zero. The zero padding keeps two digits for each byte,
      // so 0x0a becomes 0a and not a.
      char d[3];
      std::snprintf(d, sizeof d, "%02x", b);
      hex += d;
    }
    return json{{"format", "dpapi-v1"}, {"value", hex}}.dump();
  }
};

TEST_F(StorageCommands, NothingStoredReadsNullAndCreatesTheFolder) {
  EXPECT_EQ(call("offline_data_read").value(), nullptr);
  EXPECT_EQ(call("pos_session_read").value(), nullptr);
  EXPECT_TRUE(fs::is_directory(ctx.data_dir));
}

TEST_F(StorageCommands, OfflineDataIsStoredAsCompactJsonAndReadBack) {
  const json first = {{"products", {{{"id", "7"}, {"name", "Роза красная"}, {"price", 15000}}}},
                      {"queue", json::array()}};
  EXPECT_EQ(call("offline_data_write", {{"value", first}}).value(), path_of("offline-data.json"));
  EXPECT_EQ(slurp(file("offline-data.json")), first.dump());
  EXPECT_EQ(call("offline_data_read").value(), first);

  // Any JSON value is a document, and a rewrite leaves no side files but the lock.
  for (const json& v : {json(42), json("текст"), json::array({1, 2}), json(nullptr)}) {
    // The extra key shows that an argument the command does not know is no reason to refuse the
    // write.
    ASSERT_TRUE(call("offline_data_write", {{"value", v}, {"extra", 1}}).has_value());
    EXPECT_EQ(call("offline_data_read").value(), v);
  }
  // The whole list is compared, so a leftover temporary file, backup or damaged copy would fail
  // here.
  EXPECT_EQ(test::file_names(ctx.data_dir), kOfflineFiles);
}

// The page's binary path: the document arrives as JSON text beside the arguments.
TEST_F(StorageCommands, OfflineDataSentAsTextIsWrittenAsItCameOnceItIsJson) {
  // The attachment is set from the text's pointer and length, so the text has to live until the
  // call returns. It is reset afterwards so that later calls do not carry it.
  auto send = [&](std::string_view text) {
    ctx.attachment = {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    auto r = call("offline_data_write");
    ctx.attachment = {};
    return r;
  };
  const std::string good = R"({"products":[{"id":"7","name":"Роза"}],"queue":[]})";
  EXPECT_EQ(send(good).value(), path_of("offline-data.json"));
  EXPECT_EQ(slurp(file("offline-data.json")), good);
  EXPECT_EQ(call("offline_data_read").value(), json::parse(good));

  // Anything that is not one JSON value leaves the stored document untouched.
  for (std::string_view bad : {std::string_view(R"({"products":[)"), std::string_view("{} {}"),
                               std::string_view("\"\xff\""), std::string_view("undefined")}) {
    auto r = send(bad);
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_EQ(r.error(),
              "invalid args for command offline_data_write: the attached document is not valid "
              "JSON");
    EXPECT_EQ(slurp(file("offline-data.json")), good);
    // A refused text must not leave a temporary file either.
    EXPECT_EQ(test::file_names(ctx.data_dir), kOfflineFiles);
  }
}

TEST_F(StorageCommands, BlankFilesReadAsNull) {
  for (const char* text : {"", "   ", " \n\t\r\n "}) {
    // Blank text counts as nothing stored. It must not be treated as unparsable, which would
    // return an error and set the file aside.
    put(file("offline-data.json"), text);
    put(file("pos-session.json"), text);
    EXPECT_EQ(call("offline_data_read").value(), nullptr) << '"' << text << '"';
    EXPECT_EQ(call("pos_session_read").value(), nullptr) << '"' << text << '"';
  }
}

TEST_F(StorageCommands, UnparsableTextIsSetAsideOnceAndReported) {
  struct Case {
    const char* command;
    const char* name;
    const char* aside;
  };
  for (Case c : {Case{"offline_data_read", "offline-data.json", "offline-data.corrupt"},
                 Case{"pos_session_read", "pos-session.json", "pos-session.corrupt"}}) {
    // A damaged copy from an earlier time is already there, so the check on the aside file below
    // also proves that the newer one replaces it.
    put(file(c.aside), "an older damaged copy");
    put(file(c.name), "{");
    auto r = call(c.command);
    ASSERT_FALSE(r.has_value()) << c.command;
    const std::string head = kFail + c.name + ": не удалось разобрать данные (";
    const std::string tail = "). Файл сохранён как " + file(c.aside).string();
    EXPECT_TRUE(starts_with(r.error(), head)) << r.error();
    EXPECT_TRUE(r.error().ends_with(tail)) << r.error();
    // Head and tail are the fixed parts around the brackets, so a longer message means that
    // something stands between them. The parser's own wording is left open.
    EXPECT_GT(r.error().size(), head.size() + tail.size()) << "parser message missing";
    EXPECT_EQ(slurp(file(c.aside)), "{");
    EXPECT_FALSE(fs::exists(file(c.name)));
    // The damaged file has been moved away, so the second read finds nothing stored and answers
    // null without an error.
    EXPECT_EQ(call(c.command).value(), nullptr) << c.command;
  }
}

// `depth` arrays inside each other around a number, as text.
std::string nested_text(std::size_t depth) {
  // The number in the middle adds no level: nested_text(2) is [[1]], which is two levels deep.
  return std::string(depth, '[') + "1" + std::string(depth, ']');
}

json nested(std::size_t depth) {
  return json::parse(nested_text(depth));
}

TEST_F(StorageCommands, DocumentsNestedTooDeepAreRefusedWhenWritten) {
  const std::string limit = std::to_string(storage::kMaxDocumentDepth);
  auto attached = [&](const std::string& text) {
    ctx.attachment = {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    auto r = call("offline_data_write");
    ctx.attachment = {};
    return r;
  };
  ASSERT_TRUE(call("offline_data_write", {{"value", {{"kept", true}}}}).has_value());
  ASSERT_TRUE(call("pos_session_write", {{"value", {{"token", "kept"}}}}).has_value());
  // Both files are kept as text so that the end of the loop can show that the refused writes
  // changed no byte of them.
  const std::string offline_before = slurp(file("offline-data.json"));
  const std::string session_before = slurp(file("pos-session.json"));

  struct Case {
    std::string what;
    // Holding each write as a function delays it until the loop, so the cases run one by one after
    // the stored text was taken.
    std::function<CommandResult()> write;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"offline data",
       [&] {
         // 257 is one level past the limit. The depths in this test are plain numbers, so they
         // have to follow any change of kMaxDocumentDepth.
         return call("offline_data_write", {{"value", nested(257)}});
       },
       "invalid args for command offline_data_write: key value must be a JSON value nested at "
       "most " +
           limit + " levels deep, got array"},
      {"offline data as text", [&] { return attached(nested_text(65000)); },
       "invalid args for command offline_data_write: the attached document is nested deeper "
       "than " +
           limit + " levels"},
      {"session",
       [&] {
         // The deep part is an array inside the object, yet the error ends in "got object", since
         // it names the type of the whole value.
         return call("pos_session_write", {{"value", {{"token", "t"}, {"x", nested(300)}}}});
       },
       "invalid args for command pos_session_write: key value must be a JSON value nested at "
       "most " +
           limit + " levels deep, got object"},
  };
  for (const auto& c : cases) {
    auto r = c.write();
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
  }
  EXPECT_EQ(slurp(file("offline-data.json")), offline_before);
  EXPECT_EQ(slurp(file("pos-session.json")), session_before);

  // Exactly at the limit is a document like any other.
  ASSERT_TRUE(call("offline_data_write", {{"value", nested(256)}}).has_value());
  // Reading has to accept the same 256 levels as writing, or a document could be stored and then
  // set aside on the next read.
  EXPECT_EQ(call("offline_data_read").value(), nested(256));
  ASSERT_TRUE(attached(nested_text(256)).has_value());
  EXPECT_EQ(call("offline_data_read").value(), nested(256));
}

// A file that deep can only come from elsewhere (an older version, a hand
// edit); it is set aside like unparsable text instead of reaching the page.
TEST_F(StorageCommands, FilesNestedTooDeepAreSetAsideWhenRead) {
  const std::string detail =
      "nested deeper than " + std::to_string(storage::kMaxDocumentDepth) + " levels";
  struct Case {
    const char* command;
    const char* name;
    const char* aside;
  };
  for (Case c : {Case{"offline_data_read", "offline-data.json", "offline-data.corrupt"},
                 Case{"pos_session_read", "pos-session.json", "pos-session.corrupt"}}) {
    const std::string text = nested_text(65000);
    put(file(c.name), text);
    auto r = call(c.command);
    ASSERT_FALSE(r.has_value()) << c.command;
    EXPECT_EQ(r.error(), kFail + c.name + ": не удалось разобрать данные (" + detail +
                             "). Файл сохранён как " + file(c.aside).string());
    // The copy keeps the full text, 65000 brackets on each side of the number, so nothing is lost
    // by setting it aside.
    EXPECT_EQ(slurp(file(c.aside)), text);
    EXPECT_EQ(call(c.command).value(), nullptr) << c.command;
  }

  // A sealed session whose clear text is too deep: refused, never parsed.
  put(file("pos-session.json"), sealed_envelope(nested_text(5000)));
  auto r = call("pos_session_read");
  ASSERT_FALSE(r.has_value());
  // Unlike the files above, this message names no file and no saved copy, because the depth was
  // found in the unsealed text and not in the file itself.
  EXPECT_EQ(r.error(), kFail + "invalid decrypted POS session: " + detail);
}

TEST_F(StorageCommands, TextThatIsNotUtf8IsAnErrorAndStaysInPlace) {
  put(file("offline-data.json"), "\"\xC3\x28\"");
  auto r = call("offline_data_read");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(starts_with(r.error(), kFail)) << r.error();
  EXPECT_EQ(slurp(file("offline-data.json")), "\"\xC3\x28\"");
  // Bad UTF-8 is handled differently from text that does not parse: the read fails, but the file
  // keeps its name and no .corrupt copy appears.
  EXPECT_FALSE(fs::exists(file("offline-data.corrupt")));
}

TEST_F(StorageCommands, InterruptedReplaceIsRecoveredFromTheBackup) {
  // The document itself is missing and only the backup is whole, as after a replace that stopped
  // halfway. The half-written .tmp must not be chosen.
  put(file("offline-data.json.bak"), R"({"kept":true})");
  put(file("offline-data.json.tmp"), R"({"half)");
  EXPECT_EQ(call("offline_data_read").value(), (json{{"kept", true}}));
  EXPECT_EQ(slurp(file("offline-data.json")), R"({"kept":true})");
  // Recovery moves the backup back under the document's name, so that a later read finds the
  // document in its usual place.
  EXPECT_FALSE(fs::exists(file("offline-data.json.bak")));

  // The sealed session comes back from its backup and still opens.
  const json session = {{"token", "secret-token"}, {"session", {{"userId", "5"}}}};
  ASSERT_TRUE(call("pos_session_write", {{"value", session}}).has_value());
  // Renaming the stored file makes the same state for a session: a good backup and no document.
  fs::rename(file("pos-session.json"), file("pos-session.json.bak"));
  EXPECT_EQ(call("pos_session_read").value(), session);
  EXPECT_TRUE(fs::exists(file("pos-session.json")));
}

TEST_F(StorageCommands, SessionIsSealedOnDiskWithAPrivateKeyOutsideTheDataFolder) {
  const json session = {{"token", "bearer-7f3a9c"}, {"session", {{"branchId", "2"}}}};
  EXPECT_EQ(call("pos_session_write", {{"value", session}}).value(), path_of("pos-session.json"));

  const json envelope = json::parse(slurp(file("pos-session.json")));
  ASSERT_TRUE(envelope.is_object());
  EXPECT_EQ(envelope.size(), 2u);
  EXPECT_EQ(envelope["format"], "dpapi-v1");
  const std::string hex = envelope["value"].get<std::string>();
  EXPECT_EQ(hex.size() % 2, 0u);
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
  // Hex uses two digits per byte. The session is 52 bytes as JSON, so the hex has to be longer
  // than 104 digits.
  EXPECT_GT(hex.size(), 2 * session.dump().size()) << "sealed bytes carry a nonce and a tag";
  EXPECT_EQ(slurp(file("pos-session.json")).find("bearer-7f3a9c"), std::string::npos);
  EXPECT_EQ(call("pos_session_read").value(), session);

  const fs::path key = ctx.config_dir / storage::kSealingKeyFile;
  struct stat st {};
  ASSERT_EQ(stat(key.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions: read and write for the owner,
  // nothing for anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  // The key must not lie beside the data it opens, or a copy of the data folder would carry both.
  for (const auto& entry : fs::recursive_directory_iterator(ctx.data_dir))
    EXPECT_NE(entry.path().filename(), storage::kSealingKeyFile);

  // Upper-case digits are read too.
  json upper = envelope;
  std::string up = hex;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  upper["value"] = up;
  put(file("pos-session.json"), upper.dump());
  EXPECT_EQ(call("pos_session_read").value(), session);
}

TEST_F(StorageCommands, NullSessionAndClearLeaveTheTextNull) {
  ASSERT_TRUE(call("pos_session_write", {{"value", {{"token", "t"}}}}).has_value());
  EXPECT_EQ(call("pos_session_write", {{"value", nullptr}}).value(), path_of("pos-session.json"));
  // A null session is stored as the bare word null without an envelope, and it replaces the sealed
  // token written just before.
  EXPECT_EQ(slurp(file("pos-session.json")), "null");
  EXPECT_EQ(call("pos_session_read").value(), nullptr);

  ASSERT_TRUE(call("pos_session_write", {{"value", {{"token", "t"}}}}).has_value());
  // Clearing keeps the file and answers with its path, just as writing null does, rather than
  // deleting it.
  EXPECT_EQ(call("pos_session_clear").value(), path_of("pos-session.json"));
  EXPECT_EQ(slurp(file("pos-session.json")), "null");
  EXPECT_EQ(call("pos_session_read").value(), nullptr);
}

TEST_F(StorageCommands, ClearTextSessionFromAnOlderVersionIsSealedOnFirstRead) {
  // Three shapes count as clear text: an object without a format, a value that is no object, and
  // an object whose format is a different one. The last shows that having the keys format and
  // value does not make an envelope.
  for (const json& old : {json{{"token", "plain-token"}, {"user", "Алия"}}, json("just text"),
                          json{{"format", "other"}, {"value", "00"}}}) {
    put(file("pos-session.json"), old.dump());
    EXPECT_EQ(call("pos_session_read").value(), old);
    const json on_disk = json::parse(slurp(file("pos-session.json")));
    EXPECT_EQ(on_disk["format"], "dpapi-v1") << old;
    // The first read returned the clear text and sealed the file. This one has to go through the
    // envelope and still give the same value.
    EXPECT_EQ(call("pos_session_read").value(), old);
  }
}

TEST_F(StorageCommands, DamagedEnvelopesFailWithTheirOwnText) {
  // A normal write first makes sure that a key exists, so the cases below fail because of their
  // envelope and not for want of a key.
  ASSERT_TRUE(call("pos_session_write", {{"value", {{"token", "t"}}}}).has_value());
  struct Case {
    json envelope;
    std::string error;  // whole text, or a prefix when it ends with ": "
  };
  // The cases follow the order of the steps: a value that is missing or not text, then hex with an
  // odd length or wrong letters, then valid hex whose bytes do not open. The 200 letters decode to
  // 100 bytes, so the last case is not merely too short.
  const std::vector<Case> cases = {
      {{{"format", "dpapi-v1"}}, "encrypted POS session is incomplete"},
      {{{"format", "dpapi-v1"}, {"value", 12}}, "encrypted POS session is incomplete"},
      {{{"format", "dpapi-v1"}, {"value", "abc"}}, "invalid encrypted session"},
      {{{"format", "dpapi-v1"}, {"value", "zz"}}, "invalid encrypted session"},
      {{{"format", "dpapi-v1"}, {"value", "00ff"}}, "unable to decrypt POS session: "},
      {{{"format", "dpapi-v1"}, {"value", std::string(200, 'a')}},
       "unable to decrypt POS session: "},
  };
  for (const auto& c : cases) {
    put(file("pos-session.json"), c.envelope.dump());
    auto r = call("pos_session_read");
    ASSERT_FALSE(r.has_value()) << c.envelope;
    if (c.error.ends_with(": ")) {
      EXPECT_TRUE(starts_with(r.error(), kFail + c.error)) << r.error();
      // The system's wording is not fixed here, only that some text follows the prefix.
      EXPECT_GT(r.error().size(), (kFail + c.error).size()) << "system text missing";
    } else {
      EXPECT_EQ(r.error(), kFail + c.error);
    }
    // A file that cannot be opened is left alone, not "repaired".
    EXPECT_EQ(slurp(file("pos-session.json")), c.envelope.dump());
  }
}

TEST_F(StorageCommands, UnsealedBytesThatAreNotJsonAreReported) {
  // The envelope and its seal are good and only the clear text is broken, so the error has to come
  // from the parsing step after unsealing.
  put(file("pos-session.json"), sealed_envelope("{x"));
  auto r = call("pos_session_read");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(starts_with(r.error(), kFail + "invalid decrypted POS session: ")) << r.error();
}

TEST_F(StorageCommands, SessionCopiedToAnotherUserDoesNotOpen) {
  const json session = {{"token", "t-1"}};
  ASSERT_TRUE(call("pos_session_write", {{"value", session}}).has_value());

  test::TempDir other_home;
  // A second context with folders of its own stands for the other user. The command table is the
  // same, so only the folders, and with them the key, differ.
  CommandContext other{.data_dir = other_home / "share/app.verbix.pos",
                       .config_dir = other_home / "config/app.verbix.pos",
                       .state = state};
  put(other.data_dir / "pos-session.json", slurp(file("pos-session.json")));
  // The other user has a key of their own already.
  ASSERT_TRUE(table.invoke("offline_data_write", {{"value", 1}}, other).has_value());
  // Sealing any bytes makes the other user's key, so the read below meets a wrong key and not a
  // missing one.
  ASSERT_TRUE(storage::user_sealer(other.config_dir)->seal(std::vector<std::uint8_t>{1}));

  auto r = table.invoke("pos_session_read", json::object(), other);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(starts_with(r.error(), kFail + "unable to decrypt POS session: ")) << r.error();
  // Without any key at all it fails the same way, and no key is made up for it.
  fs::remove(other.config_dir / storage::kSealingKeyFile);
  r = table.invoke("pos_session_read", json::object(), other);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(starts_with(r.error(), kFail + "unable to decrypt POS session: ")) << r.error();
  // A new key could not open the file anyway, so a read must not leave one behind.
  EXPECT_FALSE(fs::exists(other.config_dir / storage::kSealingKeyFile));
  // The owner still opens it.
  EXPECT_EQ(call("pos_session_read").value(), session);
}

TEST_F(StorageCommands, ValueArgumentIsRequiredButMayBeNull) {
  for (const char* command : {"offline_data_write", "pos_session_write"}) {
    auto r = call(command, json::object());
    ASSERT_FALSE(r.has_value()) << command;
    EXPECT_NE(r.error().find("value"), std::string::npos) << r.error();
  }
  // The missing argument is refused before anything is written, so neither document may exist.
  EXPECT_FALSE(fs::exists(file("offline-data.json")));
  EXPECT_FALSE(fs::exists(file("pos-session.json")));
  EXPECT_TRUE(call("offline_data_write", {{"value", nullptr}}).has_value());
}

TEST_F(StorageCommands, UnknownDataFolderFailsEveryCommand) {
  ctx.data_dir.clear();
  for (const char* command : {"offline_data_read", "offline_data_write", "pos_session_read",
                              "pos_session_write", "pos_session_clear"}) {
    // The value is passed to every command so that the two writes cannot fail for a missing
    // argument instead of the folder.
    auto r = call(command, {{"value", 1}});
    ASSERT_FALSE(r.has_value()) << command;
    EXPECT_EQ(r.error(), storage::kDataFolderError) << command;
  }
}

TEST_F(StorageCommands, FileSystemFailuresCarryTheSystemTextAndKeepOldContent) {
  ASSERT_TRUE(call("offline_data_write", {{"value", {{"v", 1}}}}).has_value());

  // The lock's name is taken by a folder: the write fails, the old text stays.
  fs::remove(file("offline-data.json.lock"));
  fs::create_directories(file("offline-data.json.lock"));
  auto r = call("offline_data_write", {{"value", {{"v", 2}}}});
  ASSERT_FALSE(r.has_value());
  // The expected text is built from the error code, so the test does not depend on how the system
  // words it.
  EXPECT_EQ(r.error(), kFail + std::error_code(EISDIR, std::system_category()).message());
  fs::remove(file("offline-data.json.lock"));
  EXPECT_EQ(call("offline_data_read").value(), (json{{"v", 1}}));

  // A leftover that cannot be removed does not stand in the way: every write
  // has a temporary file of its own.
  fs::create_directories(file("offline-data.json.tmp"));
  ASSERT_TRUE(call("offline_data_write", {{"value", {{"v", 3}}}}).has_value());
  EXPECT_EQ(call("offline_data_read").value(), (json{{"v", 3}}));
  // The folder is empty, so remove can delete it like a file.
  fs::remove(file("offline-data.json.tmp"));

  // The document name is a folder: reading fails with the system's text.
  fs::create_directories(file("pos-session.json"));
  r = call("pos_session_read");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), kFail + std::error_code(EISDIR, std::system_category()).message());

  // The data folder cannot be created because a file sits in its way.
  put(home / "blocked", "x");
  // The parent of this path is a regular file, so creating the folder has to fail. Only the prefix
  // and the presence of further text are checked.
  ctx.data_dir = home / "blocked/app.verbix.pos";
  r = call("offline_data_read");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(starts_with(r.error(), kFail)) << r.error();
  EXPECT_GT(r.error().size(), kFail.size());
}

TEST_F(StorageCommands, FlushCopyReplacesAnOlderCopy) {
  put(file("offline-data.json"), R"({"n":2})");
  put(file("offline-data.json.pre-update"), R"({"n":1})");
  // The two files hold different numbers, so the checks tell a real replacement from an old copy
  // left in place, and show that the source is unchanged.
  ASSERT_TRUE(storage::flush_copy(file("offline-data.json"), file("offline-data.json.pre-update")));
  EXPECT_EQ(slurp(file("offline-data.json.pre-update")), R"({"n":2})");
  EXPECT_EQ(slurp(file("offline-data.json")), R"({"n":2})");

  auto r = storage::flush_copy(file("missing.json"), file("missing.json.pre-update"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), kFail + std::error_code(ENOENT, std::system_category()).message());
  // A missing source must not leave an empty copy that could pass for a saved document.
  EXPECT_FALSE(fs::exists(file("missing.json.pre-update")));
}

}  // namespace
}  // namespace verbix
