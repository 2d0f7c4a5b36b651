// The statement layer: typed binding, columns by name, cached statements,
// transactions; on the store the run tests (support/test_store.h).
#include "store/db.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/test_store.h"

namespace verbix::backend::store {
namespace {

// Gives each test its own database file with one table `t`. The table has a column for each kind
// of value bound below, and its text is passed through the dialect because the store behind it
// depends on the run.
class DbTest : public ::testing::Test {
 protected:
  DbTest() : db(test::store_at(dir / "t.sqlite"), Mode::kWriter) {
    db.exec(db.dialect().schema(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, flag INTEGER, qty REAL, note TEXT,"
        " data TEXT)"));
  }
  // Must stay above `db`: members are built in this order and destroyed in reverse, so the
  // directory exists before the file is opened and outlives the connection.
  verbix::test::TempDir dir;
  Db db;
};

TEST_F(DbTest, BindsTypesWithoutCastsAndEmptyOptionalsAsNull) {
  std::optional<std::string> no_note;
  std::optional<int> some_int = 7;
  // Binds by position in one call; the empty optional must arrive as NULL and the json value as
  // something get<json> can read back.
  db.query("INSERT INTO t (name, flag, qty, note, data) VALUES (?1, ?2, ?3, ?4, ?5)")
      .bind_all("Роза", true, 1.5, no_note, json{{"a", 1}})
      .run();
  // Binds by name instead. An optional with a value binds as the value itself, and `data` is left
  // out, so it is NULL in this row.
  db.query("INSERT INTO t (name, flag, qty, note) VALUES (:name, :flag, :qty, :note)")
      .bind(":name", std::string_view("Тюльпан"))
      .bind(":flag", false)
      .bind(":qty", some_int)
      .bind(":note", std::optional<std::string>("белый"))
      .run();

  auto q = db.query("SELECT name, flag, qty, note, data FROM t ORDER BY id");
  ASSERT_TRUE(q.next());
  Row first = q.row();
  EXPECT_EQ(first.get<std::string>("name"), "Роза");
  EXPECT_TRUE(first.get<bool>("flag"));
  EXPECT_EQ(first.get<double>("qty"), 1.5);
  EXPECT_EQ(first.get<std::optional<std::string>>("note"), std::nullopt);
  EXPECT_EQ(first.get<json>("data"), (json{{"a", 1}}));
  ASSERT_TRUE(q.next());
  Row second = q.row();
  EXPECT_FALSE(second.get<bool>("flag"));
  // The int 7 went into a REAL column and must still read back as an int.
  EXPECT_EQ(second.get<int>("qty"), 7);
  EXPECT_EQ(second.get<std::optional<std::string>>("note"), "белый");
  EXPECT_FALSE(q.next());
}

TEST_F(DbTest, ReadingNullAsAPlainValueOrAMissingColumnThrows) {
  db.query("INSERT INTO t (name) VALUES (NULL)").run();
  auto q = db.query("SELECT name FROM t");
  ASSERT_TRUE(q.next());
  // A NULL needs std::optional to be read; asking for a plain string is an error, not an empty
  // string.
  EXPECT_THROW(q.row().get<std::string>("name"), StoreError);
  EXPECT_THROW(q.row().get<std::string>("nope"), StoreError);
}

TEST_F(DbTest, CachedStatementsStartCleanAndNestedUseOfOneTextWorks) {
  // Stores the flags 1, 2 and 3, which the queries below filter on.
  for (int i = 1; i <= 3; ++i) db.query("INSERT INTO t (flag) VALUES (?1)").bind_all(i).run();
  const char* sql = "SELECT flag FROM t WHERE flag >= ?1 ORDER BY flag";
  // Leave a cached statement half-stepped: the next use must start over.
  {
    auto q = db.query(sql).bind_all(1);
    ASSERT_TRUE(q.next());
  }
  std::vector<std::pair<int, int>> pairs;
  // The outer query walks 2 and 3 while the inner one runs the same text: for 2 it gives (2,2) and
  // (2,3), for 3 it gives (3,3). If both shared one statement, binding the inner value would
  // restart the outer loop.
  auto outer = db.query(sql).bind_all(2);
  while (outer.next()) {
    int a = outer.row().get<int>("flag");
    auto inner = db.query(sql).bind_all(a);
    while (inner.next()) pairs.emplace_back(a, inner.row().get<int>("flag"));
  }
  EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{2, 2}, {2, 3}, {3, 3}}));
}

TEST_F(DbTest, TransactionsRollBackUnlessCommitted) {
  {
    // Leaves the scope without commit(), so the row with flag 1 must vanish.
    Transaction transaction(db);
    db.query("INSERT INTO t (flag) VALUES (1)").run();
  }
  {
    Transaction transaction(db);
    db.query("INSERT INTO t (flag) VALUES (2)").run();
    transaction.commit();
  }
  // Joins the surviving flags into one text, so "2" shows both that the first row is gone and that
  // the second was kept.
  EXPECT_EQ(
      db.query("SELECT " + db.dialect().comma_list("flag") + " AS v FROM t").first([](Row row) {
        return row.get<std::string>("v");
      }),
      "2");
}

TEST_F(DbTest, LastInsertIdIsTheNewRowsId) {
  db.query("INSERT INTO t (flag) VALUES (1)").run();
  const std::int64_t first = db.last_insert_id();
  db.query("INSERT INTO t (flag) VALUES (2)").run();
  const std::int64_t second = db.last_insert_id();
  EXPECT_NE(first, second);
  // Looks the row up by the returned id, because two differing ids alone would not prove that the
  // second belongs to the second row.
  EXPECT_EQ(db.query("SELECT flag FROM t WHERE id = ?1").bind_all(second).first([](Row row) {
    return row.get<int>("flag");
  }),
            2);
}

// A write refused by a constraint is undone alone: the transaction goes on
// (PostgreSQL aborts the whole transaction unless the savepoint is rolled back).
TEST_F(DbTest, ARefusedWriteInASavepointIsAUniqueViolationAndTheRestCommits) {
  // The index makes a repeated name fail, which is how the test provokes the refusal.
  db.exec("CREATE UNIQUE INDEX t_name ON t(name)");
  Transaction transaction(db);
  db.query("INSERT INTO t (name) VALUES ('a')").run();
  {
    // Opened after the first insert, so rolling back to it undoes the refused write and keeps that
    // row.
    Savepoint step(db);
    try {
      db.query("INSERT INTO t (name) VALUES ('a')").run();
      ADD_FAILURE() << "the duplicate was stored";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.kind(), StoreError::Kind::kUniqueViolation) << e.what();
      // Running the same insert again would hit the same duplicate, so the error must not be
      // marked as worth retrying.
      EXPECT_FALSE(e.retryable());
    }
    // Has to come before the next statement: on PostgreSQL the transaction would refuse further
    // work until then.
    step.roll_back();
  }
  EXPECT_TRUE(db.in_transaction());
  db.query("INSERT INTO t (name) VALUES ('b')").run();
  transaction.commit();
  // Two rows remain, 'a' from before the savepoint and 'b' from after it.
  EXPECT_EQ(
      db.query("SELECT COUNT(*) AS n FROM t").first([](Row row) { return row.get<int>("n"); }), 2);
}

TEST_F(DbTest, ReadersSeeCommittedDataOnlyAndCannotWrite) {
  // A second connection to the same file, opened while the fixture's writer stays open.
  Db reader(test::store_at(dir / "t.sqlite"), Mode::kReader);
  Transaction transaction(db);
  db.query("INSERT INTO t (flag) VALUES (1)").run();
  // Runs a fresh query on each call, so the second call can see what was committed after the
  // first.
  auto seen = [&] {
    return reader.query("SELECT COUNT(*) AS n FROM t").first([](Row row) {
      return row.get<int>("n");
    });
  };
  // The insert is done but not committed, so the reader still counts zero and must not fail or
  // wait on the open writer.
  EXPECT_EQ(seen(), 0);
  transaction.commit();
  EXPECT_EQ(seen(), 1);
  EXPECT_THROW(reader.query("INSERT INTO t (flag) VALUES (2)").run(), StoreError);
}

// SQLite's own: readers work beside the writer only in WAL mode.
TEST(SqliteStore, TheWriterOpensTheFileInWalMode) {
  verbix::test::TempDir dir;
  // Opens the path directly rather than through test::store_at, because the journal mode exists in
  // SQLite alone.
  Db db(dir / "shop.sqlite", Mode::kWriter);
  EXPECT_EQ(db.query("PRAGMA journal_mode").first([](Row row) {
    return row.get<std::string>("journal_mode");
  }),
            "wal");
}

}  // namespace
}  // namespace verbix::backend::store
