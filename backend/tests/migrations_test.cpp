/*
 * Runs lists of schema steps against stores in temporary folders and checks what migrate()
 * applies, in which order, and what it leaves behind when it refuses or fails. Most tests install
 * one list, run a second over the same database and compare the returned count with the rows in
 * schema_migrations. Small made-up lists cover ordering, gaps and failure, while the shop's real
 * list is checked for its tables, its numbering and an upgrade with data in place. Some made-up
 * steps also write to a table named ran, which the test must create before migrating.
 */
#include "store/migrations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

#include "store/customer_repository.h"
#include "store/schema.h"
#include "support/temp_dir.h"
#include "support/test_store.h"

namespace verbix::backend::store {
namespace {

// The second step inserts a row instead of creating something, so running it twice would succeed
// quietly and show up as a second note.
constexpr Migration kSteps[] = {
    {1, "notes", "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT NOT NULL)"},
    {2, "first note", "INSERT INTO notes (text) VALUES ('hello')"},
};

// The query must name its result v. With no row at all, value() throws and the test fails there.
std::int64_t scalar(Db& db, const char* sql) {
  return db.query(sql).first([](Row row) { return row.get<std::int64_t>("v"); }).value();
}

// Whether `sql` runs here, e.g. whether a table or a column exists, asked the
// same way of both engines.
bool runs(Db& db, const std::string& sql) {
  // Callers select with LIMIT 0, so success depends on the table or column existing and not on any
  // rows. Errors other than StoreError pass through.
  try {
    db.exec(sql);
    return true;
  } catch (const StoreError&) {
    return false;
  }
}

TEST(Migrations, FreshDatabaseGetsTheSchema) {
  verbix::test::TempDir dir;
  Db db(test::store_at(dir / "shop.sqlite"), Mode::kWriter);
  auto applied = migrate(db, shop_migrations());
  ASSERT_TRUE(applied.has_value()) << applied.error();
  EXPECT_EQ(*applied, static_cast<int>(shop_migrations().size()));
  // Also holds the list to ending with its highest version.
  EXPECT_EQ(scalar(db, "SELECT MAX(version) AS v FROM schema_migrations"),
            shop_migrations().back().version);
  for (const char* table :
       {"organisations", "branches", "registers", "users", "idempotency", "events", "pos_sessions",
        "user_branches", "pin_failures", "approval_tokens"}) {
    SCOPED_TRACE(table);
    EXPECT_TRUE(runs(db, std::string("SELECT * FROM ") + table + " LIMIT 0"));
  }
}

TEST(Migrations, ReopeningAppliesNothingTwice) {
  verbix::test::TempDir dir;
  {
    // The inner block closes this connection, so the second run has only what is in the file to go
    // by.
    Db db(test::store_at(dir / "shop.sqlite"), Mode::kWriter);
    EXPECT_EQ(migrate(db, kSteps).value(), 2);
  }
  Db db(test::store_at(dir / "shop.sqlite"), Mode::kWriter);
  EXPECT_EQ(migrate(db, kSteps).value(), 0);
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) AS v FROM notes"), 1);
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) AS v FROM schema_migrations"), 2);
}

// Steps as families release them: numbered by family, so a later release can
// carry a lower number than one already installed. Each notes itself in `ran`
// (which the test creates) to show the order steps ran in.
constexpr Migration kFamilies[] = {
    {1, "notes",
     "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT NOT NULL);"
     " INSERT INTO ran (version) VALUES (1)"},
    {301, "tags",
     "CREATE TABLE tags (id INTEGER PRIMARY KEY); INSERT INTO ran (version) VALUES (301)"},
    {302, "note colour",
     "ALTER TABLE notes ADD COLUMN colour TEXT NOT NULL DEFAULT '';"
     " INSERT INTO ran (version) VALUES (302)"},
    {400, "prints",
     "CREATE TABLE prints (id INTEGER PRIMARY KEY); INSERT INTO ran (version) VALUES (400)"},
    {401, "print copies",
     "ALTER TABLE prints ADD COLUMN copies INTEGER NOT NULL DEFAULT 1;"
     " INSERT INTO ran (version) VALUES (401)"},
};

// Keeps the remaining steps in their listed order, which makes a database or a program that lacks
// just the named versions.
std::vector<Migration> without(std::initializer_list<int> versions) {
  std::vector<Migration> out;
  for (const Migration& step : kFamilies) {
    if (std::ranges::find(versions, step.version) == versions.end()) out.push_back(step);
  }
  return out;
}

std::vector<int> ran(Db& db) {
  std::vector<int> out;
  // Sorted by seq, the order of insertion, because sorting by version would hide the very order
  // under test.
  auto query = db.query("SELECT version FROM ran ORDER BY seq");
  while (query.next()) out.push_back(query.row().get<int>("version"));
  return out;
}

TEST(Migrations, EveryStepTheDatabaseLacksRunsInVersionOrderWhateverItsNumber) {
  struct Case {
    const char* what;
    std::vector<Migration> installed;  // what an older program applied
    std::vector<Migration> program;    // what this program knows, in the order it lists them
    int applied;
    std::vector<int> order;  // every step that ran, first the older program's, then this one's
  };
  const std::vector<Migration> all(std::begin(kFamilies), std::end(kFamilies));
  // Listed as 401, 302, 1, 400, 301. Run in that order, the first step would alter prints before
  // 400 had created it.
  std::vector<Migration> shuffled = {kFamilies[4], kFamilies[2], kFamilies[0], kFamilies[3],
                                     kFamilies[1]};
  // In the second case the older program ran 1, 302 and 400. The new one then fills the gaps, 301
  // before 401, so two steps are applied and the full order is 1, 302, 400, 301, 401.
  for (const Case& c : {
           Case{"a step released after a higher one",
                without({302}),
                all,
                1,
                {1, 301, 400, 401, 302}},
           Case{"two gaps in two families", without({301, 401}), all, 2, {1, 302, 400, 301, 401}},
           Case{"a fresh database, listed out of order", {}, shuffled, 5, {1, 301, 302, 400, 401}},
           Case{"nothing missing", all, shuffled, 0, {1, 301, 302, 400, 401}},
       }) {
    SCOPED_TRACE(c.what);
    verbix::test::TempDir dir;
    Db db(test::store_at(dir / "shop.sqlite"), Mode::kWriter);
    db.exec(db.dialect().schema(
        "CREATE TABLE ran (seq INTEGER PRIMARY KEY AUTOINCREMENT, version INTEGER NOT NULL)"));
    // An error becomes -1, which no step count can equal, so it fails the comparison instead of
    // throwing.
    ASSERT_EQ(migrate(db, c.installed).value_or(-1), static_cast<int>(c.installed.size()));
    auto applied = migrate(db, c.program);
    ASSERT_TRUE(applied.has_value()) << applied.error();
    EXPECT_EQ(*applied, c.applied);
    EXPECT_EQ(ran(db), c.order);
    EXPECT_EQ(scalar(db, "SELECT COUNT(*) AS v FROM schema_migrations"), 5);
    // The late step really ran: its column is there.
    EXPECT_TRUE(runs(db, "SELECT colour FROM notes LIMIT 0"));
    // Running the same program again must find nothing left to do.
    EXPECT_EQ(migrate(db, c.program).value_or(-1), 0);
  }
}

TEST(Migrations, ADatabaseWithAStepThisProgramDoesNotKnowIsRefusedUntouched) {
  struct Case {
    const char* what;
    std::vector<Migration> installed;
    std::vector<Migration> program;
    const char* named;
  };
  const std::vector<Migration> all(std::begin(kFamilies), std::end(kFamilies));
  // In the second case the database holds 301, which the program does not know, and lacks 302,
  // which it does. The refusal has to come before 302 is filled in, so ran still holds four rows.
  for (const Case& c : {
           Case{"a newer step above everything known", all, without({401}), "(401)"},
           Case{"an unknown step below known ones, beside a gap this program would fill",
                without({302}), without({301}), "(301)"},
       }) {
    SCOPED_TRACE(c.what);
    verbix::test::TempDir dir;
    Db db(test::store_at(dir / "shop.sqlite"), Mode::kWriter);
    db.exec(db.dialect().schema(
        "CREATE TABLE ran (seq INTEGER PRIMARY KEY AUTOINCREMENT, version INTEGER NOT NULL)"));
    ASSERT_TRUE(migrate(db, c.installed).has_value());
    auto applied = migrate(db, c.program);
    ASSERT_FALSE(applied.has_value());
    // The message must give the number of the step that is not known, in brackets.
    EXPECT_NE(applied.error().find(c.named), std::string::npos) << applied.error();
    EXPECT_NE(applied.error().find("newer program"), std::string::npos) << applied.error();
    EXPECT_EQ(ran(db).size(), c.installed.size()) << "nothing ran";
  }
}

// The shop as it stood before "customer contacts" (304) was released, with the
// printing steps (400, 401) already installed: the upgrade adds the columns
// every customer read needs.
TEST(Migrations, AShopWithThePrintingStepsGetsTheCustomerContactsStep) {
  verbix::test::TempDir dir;
  Db db(test::store_at(dir / "shop.sqlite"), Mode::kWriter);
  std::vector<Migration> before;
  for (const Migration& step : shop_migrations()) {
    // Steps above 401 are left out as well, so the starting point stays the same when later steps
    // are added to the list.
    if (step.version != 304 && step.version <= 401) before.push_back(step);
  }
  ASSERT_TRUE(migrate(db, before).has_value());
  ASSERT_EQ(scalar(db, "SELECT MAX(version) AS v FROM schema_migrations"), 401);
  // The customer is stored before the upgrade, so the new step has to work on a table that already
  // has rows.
  db.exec(
      "INSERT INTO organisations (id, code, name) VALUES (1, '100001', 'Цветы');"
      " INSERT INTO customers (organisation_id, name, phone, created_at)"
      " VALUES (1, 'Дилноза', '+998901234567', '2026-01-05T10:00:00Z')");

  auto applied = migrate(db, shop_migrations());
  ASSERT_TRUE(applied.has_value()) << applied.error();
  // 304, and whatever was released after the printing steps.
  EXPECT_EQ(*applied, shop_migrations().size() - before.size());
  auto customers = list_customers(db, 1);
  ASSERT_EQ(customers.size(), 1u);
  EXPECT_EQ(customers[0].customer.name, "Дилноза");
  // A row older than the column reads as an empty email.
  EXPECT_EQ(customers[0].customer.email, "");
}

TEST(Migrations, FailingStepLeavesNoTraceAndStopsTheRest) {
  verbix::test::TempDir dir;
  Db db(test::store_at(dir / "shop.sqlite"), Mode::kWriter);
  // The first statement of step 2 works and the second names a table that does not exist. So extra
  // must be undone with the failed step, while step 1 stays recorded and step 3 is not tried.
  constexpr Migration kBroken[] = {
      kSteps[0],
      {2, "half done", "CREATE TABLE extra (id INTEGER); INSERT INTO missing VALUES (1)"},
      {3, "after", "CREATE TABLE after (id INTEGER)"},
  };
  auto applied = migrate(db, kBroken);
  ASSERT_FALSE(applied.has_value());
  EXPECT_NE(applied.error().find("migration 2"), std::string::npos) << applied.error();
  EXPECT_EQ(scalar(db, "SELECT MAX(version) AS v FROM schema_migrations"), 1);
  EXPECT_FALSE(runs(db, "SELECT * FROM extra LIMIT 0"));
  EXPECT_FALSE(runs(db, "SELECT * FROM after LIMIT 0"));
}

TEST(Migrations, FamiliesKeepToTheirRangesAndNoVersionRepeats) {
  // Step 1 predates the ranges; it belongs to organisation but sits in the platform's.
  constexpr int kLegacyStep = 1;
  // Maps each version to the family that first claimed it. When emplace finds the version taken,
  // it inserts nothing and points at the earlier owner, which the failure message names.
  std::map<int, std::string_view> owner;
  for (const schema::Family& family : schema::families()) {
    SCOPED_TRACE(family.name);
    // Starts afresh for each family, so the order is checked within a family and not across them.
    int previous = 0;
    for (const Migration& step : family.steps) {
      SCOPED_TRACE(step.name);
      if (step.version != kLegacyStep) {
        EXPECT_GE(step.version, family.first_version);
        EXPECT_LE(step.version, family.last_version);
      }
      EXPECT_GT(step.version, previous) << "steps are appended within a family";
      previous = step.version;
      auto [at, fresh] = owner.emplace(step.version, family.name);
      EXPECT_TRUE(fresh) << step.version << " is also in " << at->second;
    }
  }
  // With repeats ruled out above, equal counts mean the families and the shop's list hold the same
  // number of steps.
  EXPECT_EQ(owner.size(), shop_migrations().size());
}

TEST(Store, UnopenableFileIsAnError) {
  verbix::test::TempDir dir;
  // The parent folder is missing, and SQLite can create a database file but not a folder for it.
  EXPECT_THROW(Db(dir / "missing-folder" / "shop.sqlite", Mode::kWriter), StoreError);
}

}  // namespace
}  // namespace verbix::backend::store
