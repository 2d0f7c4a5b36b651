#include "store/migrations.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace verbix::backend::store {
namespace {

constexpr Migration kSteps[] = {
    {1, "notes", "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT NOT NULL)"},
    {2, "first note", "INSERT INTO notes (text) VALUES ('hello')"},
};

Database open_db(const std::filesystem::path& file) {
  auto db = Database::open(file);
  EXPECT_TRUE(db.has_value()) << db.error();
  return std::move(*db);
}

TEST(Migrations, FreshDatabaseGetsTheSchemaInWalMode) {
  verbix::test::TempDir dir;
  Database db = open_db(dir / "shop.sqlite");
  auto applied = migrate(db, shop_migrations());
  ASSERT_TRUE(applied.has_value()) << applied.error();
  EXPECT_EQ(*applied, static_cast<int>(shop_migrations().size()));
  EXPECT_EQ(db.query_text("PRAGMA journal_mode").value(), "wal");
  EXPECT_EQ(db.query_int("PRAGMA foreign_keys").value(), 1);
  EXPECT_EQ(db.query_int("SELECT MAX(version) FROM schema_migrations").value(),
            shop_migrations().back().version);
  for (const char* table : {"organisations", "branches", "registers", "users"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(
        db.query_int(std::string("SELECT COUNT(*) FROM sqlite_schema WHERE name = '") + table + "'")
            .value(),
        1);
  }
}

TEST(Migrations, ReopeningAppliesNothingTwice) {
  verbix::test::TempDir dir;
  {
    Database db = open_db(dir / "shop.sqlite");
    EXPECT_EQ(migrate(db, kSteps).value(), 2);
  }
  Database db = open_db(dir / "shop.sqlite");
  EXPECT_EQ(migrate(db, kSteps).value(), 0);
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM notes").value(), 1);
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM schema_migrations").value(), 2);
}

TEST(Migrations, OnlyNewStepsRunOnAnOlderDatabase) {
  verbix::test::TempDir dir;
  Database db = open_db(dir / "shop.sqlite");
  EXPECT_EQ(migrate(db, std::span(kSteps).first(1)).value(), 1);
  EXPECT_EQ(migrate(db, kSteps).value(), 1);
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM notes").value(), 1);
}

TEST(Migrations, FailingStepLeavesNoTraceAndStopsTheRest) {
  verbix::test::TempDir dir;
  Database db = open_db(dir / "shop.sqlite");
  constexpr Migration kBroken[] = {
      kSteps[0],
      {2, "half done", "CREATE TABLE extra (id INTEGER); INSERT INTO missing VALUES (1)"},
      {3, "after", "CREATE TABLE after (id INTEGER)"},
  };
  auto applied = migrate(db, kBroken);
  ASSERT_FALSE(applied.has_value());
  EXPECT_NE(applied.error().find("migration 2"), std::string::npos) << applied.error();
  EXPECT_EQ(db.query_int("SELECT MAX(version) FROM schema_migrations").value(), 1);
  EXPECT_EQ(
      db.query_int("SELECT COUNT(*) FROM sqlite_schema WHERE name IN ('extra', 'after')").value(),
      0);
}

TEST(Migrations, DatabaseFromANewerProgramIsRefused) {
  verbix::test::TempDir dir;
  Database db = open_db(dir / "shop.sqlite");
  ASSERT_TRUE(migrate(db, kSteps).has_value());
  auto applied = migrate(db, std::span(kSteps).first(1));
  ASSERT_FALSE(applied.has_value());
  EXPECT_NE(applied.error().find("newer"), std::string::npos) << applied.error();
}

TEST(Transaction, RollsBackUnlessCommitted) {
  verbix::test::TempDir dir;
  Database db = open_db(dir / "shop.sqlite");
  ASSERT_TRUE(db.exec("CREATE TABLE t (v INTEGER)").has_value());
  {
    auto transaction = Transaction::begin(db);
    ASSERT_TRUE(transaction.has_value());
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES (1)").has_value());
  }
  {
    auto transaction = Transaction::begin(db);
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES (2)").has_value());
    ASSERT_TRUE(transaction->commit().has_value());
  }
  EXPECT_EQ(db.query_int("SELECT group_concat(v) FROM t").value(), 2);
}

TEST(Database, BindErrorsSurfaceOnStep) {
  verbix::test::TempDir dir;
  Database db = open_db(dir / "shop.sqlite");
  auto statement = db.prepare("SELECT ?1");
  ASSERT_TRUE(statement.has_value());
  statement->bind(5, std::int64_t{1});  // out of range
  EXPECT_FALSE(statement->step().has_value());
  EXPECT_FALSE(db.prepare("SELEC 1").has_value());
}

TEST(Database, UnopenableFileIsAnError) {
  verbix::test::TempDir dir;
  auto db = Database::open(dir / "missing-folder" / "shop.sqlite");
  ASSERT_FALSE(db.has_value());
  EXPECT_NE(db.error().find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace verbix::backend::store
