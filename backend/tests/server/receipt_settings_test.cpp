// Receipt settings through a real server: a default record for a branch that
// has none, saved per branch, merged field by field, announced to the branch.
#include <gtest/gtest.h>

#include "support/printing_tills.h"

namespace verbix::backend::test {
namespace {

// Reads and saves receipt settings as the till "browser" against its own branch, a second one of
// the same organisation and one of another organisation. with_branches() extends the usual shop
// with what the tests need and notes the branch ids they put into requests. The tests set a saved
// branch against one that was never saved, and read the server's published events to see which
// writes were announced.
struct Branches {
  Shop shop;
  std::int64_t second_branch = 0;
  std::int64_t foreign_branch = 0;
};

// The prepare step keeps a reference to b, so b has to outlive the server; the tests declare it
// first for that reason.
TestServer::Setup with_branches(Branches& b) {
  TestServer::Setup setup = printing_server(b.shop);
  // Copied out before the field is replaced, then captured by value so that it outlives this
  // function. It has to run first, because the statements after it change and refer to the shop's
  // rows.
  auto prepare = setup.prepare;
  setup.prepare = [&b, prepare](store::Db& db) {
    prepare(db);
    db.query("UPDATE branches SET address = 'Ташкент, ул. Навои, 5' WHERE id = ?1")
        .bind_all(*b.shop.browser.branch_id)
        .run();
    db.query("INSERT INTO branches (organisation_id, name) VALUES (?1, 'Второй')")
        .bind_all(b.shop.browser.organisation_id)
        .run();
    // Has to be read before any other insert, which would replace the id.
    b.second_branch = db.last_insert_id();
    b.foreign_branch = *b.shop.stranger.branch_id;
  };
  return setup;
}

// Without a query the server answers for the till's own branch; a branchId in the query picks
// another.
json settings_of(TestServer& server, const std::string& query = "") {
  HttpReply reply = as_till(server, "browser", "GET", "/api/receipt-settings" + query);
  EXPECT_EQ(reply.status, 200) << reply.body;
  return reply.json_body()["settings"];
}

TEST(ReceiptSettings, ABranchWithoutSettingsGetsADefaultRecord) {
  Branches b;
  TestServer server(with_branches(b));
  json settings = settings_of(server);
  // A null id and a null updatedAt tell a default record from a saved one.
  EXPECT_TRUE(settings["id"].is_null());
  EXPECT_TRUE(settings["updatedAt"].is_null());
  EXPECT_EQ(settings["branchId"], std::to_string(*b.shop.browser.branch_id));
  EXPECT_EQ(settings["organizationName"], "Тест");
  EXPECT_EQ(settings["address"], "Ташкент, ул. Навои, 5");
  EXPECT_EQ(settings["paperWidthMm"], 58);
  EXPECT_EQ(settings["receiptLanguage"], "uz");
  EXPECT_EQ(settings["showTopText"], true);
  EXPECT_EQ(settings["blockOrder"].size(), 10u);
  EXPECT_EQ(settings["logoLayout"]["widthMm"], 34);

  // The second branch was inserted with a name only; its address comes out as an empty string, not
  // as null.
  EXPECT_EQ(settings_of(server, "?branchId=" + std::to_string(b.second_branch))["address"], "");
}

TEST(ReceiptSettings, ASavedRecordIsKeptPerBranchAndAnnounced) {
  Branches b;
  TestServer server(with_branches(b));
  const std::string branch = std::to_string(*b.shop.browser.branch_id);
  // Two of these keys are not settings: sourceClientId is passed on to the event, and
  // somethingElse is unknown. Neither may come back in the saved record.
  json first = {
      {"branchId", branch},
      {"paperWidthMm", 80},
      {"boldText", true},
      {"topText", "Добро пожаловать"},
      {"receiptLanguage", "uzc"},
      {"templateRows", json::array({{{"type", "text"}, {"text", "Спасибо"}, {"visible", true}}})},
      {"sourceClientId", "till-1"},
      {"somethingElse", 1}};
  HttpReply saved = as_till(server, "browser", "PUT", "/api/receipt-settings", first);
  ASSERT_EQ(saved.status, 200) << saved.body;
  json settings = saved.json_body()["settings"];
  EXPECT_FALSE(settings["id"].is_null());
  EXPECT_FALSE(settings["updatedAt"].is_null());
  EXPECT_EQ(settings["paperWidthMm"], 80);
  EXPECT_EQ(settings["receiptLanguage"], "uzc");
  EXPECT_EQ(settings["templateRows"][0]["text"], "Спасибо");
  EXPECT_FALSE(settings.contains("somethingElse"));
  EXPECT_FALSE(settings.contains("sourceClientId"));
  // A later read gives exactly what the save answered, id and updatedAt included.
  EXPECT_EQ(settings_of(server), settings);

  // A till that only syncs bold text keeps the width and texts saved before.
  HttpReply bold = as_till(server, "browser", "PUT", "/api/receipt-settings",
                           {{"branchId", branch}, {"boldText", false}});
  json after = bold.json_body()["settings"];
  EXPECT_EQ(after["boldText"], false);
  EXPECT_EQ(after["paperWidthMm"], 80);
  EXPECT_EQ(after["topText"], "Добро пожаловать");

  // Other branches keep their own.
  EXPECT_EQ(settings_of(server, "?branchId=" + std::to_string(b.second_branch))["paperWidthMm"],
            58);

  auto published = server.published();
  // Two saves, two events; the reads in between publish nothing.
  ASSERT_EQ(published.size(), 2u);
  json envelope = published[0].envelope();
  EXPECT_EQ(envelope["event"], "settings:changed");
  EXPECT_EQ(envelope["module"], "settings");
  EXPECT_EQ(envelope["branchId"], branch);
  EXPECT_EQ(envelope["payload"]["scope"], "receipt-settings");
  EXPECT_EQ(envelope["sourceClientId"], "till-1");
}

TEST(ReceiptSettings, RefusalsChangeNothing) {
  Branches b;
  TestServer server(with_branches(b));
  const std::string foreign = std::to_string(b.foreign_branch);
  // One good field and one bad one: 70 is no accepted paper width, and the reply names that field.
  HttpReply bad = as_till(server, "browser", "PUT", "/api/receipt-settings",
                          {{"boldText", true}, {"paperWidthMm", 70}});
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.json_body()["field"], "paperWidthMm");

  HttpReply put_foreign = as_till(server, "browser", "PUT", "/api/receipt-settings",
                                  {{"branchId", foreign}, {"boldText", true}});
  // A branch of another organisation is answered as not found, for writing and for reading alike.
  EXPECT_EQ(put_foreign.status, 404);
  EXPECT_EQ(put_foreign.json_body()["code"], "BRANCH_NOT_FOUND");
  HttpReply get_foreign =
      as_till(server, "browser", "GET", "/api/receipt-settings?branchId=" + foreign);
  EXPECT_EQ(get_foreign.status, 404);

  // The body refused for its width also asked for bold text, so false here shows that no part of
  // it was saved.
  EXPECT_EQ(settings_of(server)["boldText"], false);
  EXPECT_TRUE(server.published().empty());
}

}  // namespace
}  // namespace verbix::backend::test
