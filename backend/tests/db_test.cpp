// The statement layer: typed binding, columns by name, cached statements,
// transactions.
#include "store/db.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Exception.h>

#include "support/temp_dir.h"

namespace verbix::backend::store {
namespace {

class DbTest : public ::testing::Test {
 protected:
  DbTest() : db(dir / "t.sqlite", Mode::kWriter) {
    db.exec(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, flag INTEGER, qty REAL, note TEXT,"
        " data TEXT)");
  }
  verbix::test::TempDir dir;
  Db db;
};

TEST_F(DbTest, BindsTypesWithoutCastsAndEmptyOptionalsAsNull) {
  std::optional<std::string> no_note;
  std::optional<int> some_int = 7;
  db.query("INSERT INTO t (name, flag, qty, note, data) VALUES (?1, ?2, ?3, ?4, ?5)")
      .bind_all("Роза", true, 1.5, no_note, json{{"a", 1}})
      .run();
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
  EXPECT_EQ(second.get<int>("qty"), 7);
  EXPECT_EQ(second.get<std::optional<std::string>>("note"), "белый");
  EXPECT_FALSE(q.next());
}

TEST_F(DbTest, ReadingNullAsAPlainValueOrAMissingColumnThrows) {
  db.query("INSERT INTO t (name) VALUES (NULL)").run();
  auto q = db.query("SELECT name FROM t");
  ASSERT_TRUE(q.next());
  EXPECT_THROW(q.row().get<std::string>("name"), SQLite::Exception);
  EXPECT_THROW(q.row().get<std::string>("nope"), SQLite::Exception);
}

TEST_F(DbTest, CachedStatementsStartCleanAndNestedUseOfOneTextWorks) {
  for (int i = 1; i <= 3; ++i) db.query("INSERT INTO t (flag) VALUES (?1)").bind_all(i).run();
  const char* sql = "SELECT flag FROM t WHERE flag >= ?1 ORDER BY flag";
  // Leave a cached statement half-stepped: the next use must start over.
  {
    auto q = db.query(sql).bind_all(1);
    ASSERT_TRUE(q.next());
  }
  std::vector<std::pair<int, int>> pairs;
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
    Transaction transaction(db);
    db.query("INSERT INTO t (flag) VALUES (1)").run();
  }
  {
    Transaction transaction(db);
    db.query("INSERT INTO t (flag) VALUES (2)").run();
    transaction.commit();
  }
  EXPECT_EQ(db.query("SELECT group_concat(flag) AS v FROM t").first([](Row row) {
    return row.get<std::string>("v");
  }),
            "2");
}

TEST_F(DbTest, ReadersSeeCommittedDataOnlyAndCannotWrite) {
  Db reader(dir / "t.sqlite", Mode::kReader);
  Transaction transaction(db);
  db.query("INSERT INTO t (flag) VALUES (1)").run();
  auto seen = [&] {
    return reader.query("SELECT COUNT(*) AS n FROM t").first([](Row row) {
      return row.get<int>("n");
    });
  };
  EXPECT_EQ(seen(), 0);
  transaction.commit();
  EXPECT_EQ(seen(), 1);
  EXPECT_THROW(reader.query("INSERT INTO t (flag) VALUES (2)").run(), SQLite::Exception);
}

}  // namespace
}  // namespace verbix::backend::store
