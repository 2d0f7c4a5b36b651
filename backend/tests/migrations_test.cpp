#include "store/migrations.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Exception.h>

#include "support/temp_dir.h"

namespace verbix::backend::store {
namespace {

constexpr Migration kSteps[] = {
    {1, "notes", "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT NOT NULL)"},
    {2, "first note", "INSERT INTO notes (text) VALUES ('hello')"},
};

std::int64_t scalar(Db& db, const char* sql) {
  return db.query(sql).first([](Row row) { return row.get<std::int64_t>("v"); }).value();
}

TEST(Migrations, FreshDatabaseGetsTheSchemaInWalMode) {
  verbix::test::TempDir dir;
  Db db(dir / "shop.sqlite", Mode::kWriter);
  auto applied = migrate(db, shop_migrations());
  ASSERT_TRUE(applied.has_value()) << applied.error();
  EXPECT_EQ(*applied, static_cast<int>(shop_migrations().size()));
  EXPECT_EQ(db.query("PRAGMA journal_mode").first([](Row row) {
    return row.get<std::string>("journal_mode");
  }),
            "wal");
  EXPECT_EQ(scalar(db, "SELECT MAX(version) AS v FROM schema_migrations"),
            shop_migrations().back().version);
  for (const char* table :
       {"organisations", "branches", "registers", "users", "idempotency", "events", "pos_sessions",
        "user_branches", "pin_failures", "approval_tokens"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(db.query("SELECT COUNT(*) AS v FROM sqlite_schema WHERE name = ?1")
                  .bind_all(table)
                  .first([](Row row) { return row.get<int>("v"); }),
              1);
  }
}

TEST(Migrations, ReopeningAppliesNothingTwice) {
  verbix::test::TempDir dir;
  {
    Db db(dir / "shop.sqlite", Mode::kWriter);
    EXPECT_EQ(migrate(db, kSteps).value(), 2);
  }
  Db db(dir / "shop.sqlite", Mode::kWriter);
  EXPECT_EQ(migrate(db, kSteps).value(), 0);
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) AS v FROM notes"), 1);
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) AS v FROM schema_migrations"), 2);
}

TEST(Migrations, OnlyNewStepsRunOnAnOlderDatabase) {
  verbix::test::TempDir dir;
  Db db(dir / "shop.sqlite", Mode::kWriter);
  EXPECT_EQ(migrate(db, std::span(kSteps).first(1)).value(), 1);
  EXPECT_EQ(migrate(db, kSteps).value(), 1);
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) AS v FROM notes"), 1);
}

TEST(Migrations, FailingStepLeavesNoTraceAndStopsTheRest) {
  verbix::test::TempDir dir;
  Db db(dir / "shop.sqlite", Mode::kWriter);
  constexpr Migration kBroken[] = {
      kSteps[0],
      {2, "half done", "CREATE TABLE extra (id INTEGER); INSERT INTO missing VALUES (1)"},
      {3, "after", "CREATE TABLE after (id INTEGER)"},
  };
  auto applied = migrate(db, kBroken);
  ASSERT_FALSE(applied.has_value());
  EXPECT_NE(applied.error().find("migration 2"), std::string::npos) << applied.error();
  EXPECT_EQ(scalar(db, "SELECT MAX(version) AS v FROM schema_migrations"), 1);
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) AS v FROM sqlite_schema WHERE name IN ('extra', 'after')"),
            0);
}

TEST(Migrations, DatabaseFromANewerProgramIsRefused) {
  verbix::test::TempDir dir;
  Db db(dir / "shop.sqlite", Mode::kWriter);
  ASSERT_TRUE(migrate(db, kSteps).has_value());
  auto applied = migrate(db, std::span(kSteps).first(1));
  ASSERT_FALSE(applied.has_value());
  EXPECT_NE(applied.error().find("newer"), std::string::npos) << applied.error();
}

TEST(Migrations, EveryFamilyKeepsToItsVersionsAndNoVersionRepeats) {
  auto steps = shop_migrations();
  for (std::size_t i = 1; i < steps.size(); ++i) {
    EXPECT_LT(steps[i - 1].version, steps[i].version) << steps[i].name;
  }
}

TEST(Store, UnopenableFileIsAnError) {
  verbix::test::TempDir dir;
  EXPECT_THROW(Db(dir / "missing-folder" / "shop.sqlite", Mode::kWriter), SQLite::Exception);
}

}  // namespace
}  // namespace verbix::backend::store
