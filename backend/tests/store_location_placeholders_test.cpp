// What the PostgreSQL driver relies on without a server: which --db texts
// select PostgreSQL, that logs never show a password, and SQLite's parameter
// spellings numbered the way SQLite numbers them.
#include <gtest/gtest.h>

#include "store/location.h"
#include "store/placeholders.h"

namespace verbix::backend::store {
namespace {

TEST(StoreLocation, ConnectionStringsSelectPostgresAndFilesStaySqlite) {
  struct Case {
    const char* text;
    Engine engine;
  };
  const Case cases[] = {
      {"postgresql://shop@db.local/verbix", Engine::kPostgres},
      {"postgres://localhost/verbix", Engine::kPostgres},
      {"host=/tmp/pg dbname=shop", Engine::kPostgres},
      {"  dbname=shop user=till", Engine::kPostgres},
      {"var/verbix.sqlite", Engine::kSqlite},
      {"shop=1.sqlite", Engine::kSqlite},  // '=' alone is a file name
      {"/data/postgresql/shop.sqlite", Engine::kSqlite},
  };
  for (const Case& c : cases) {
    Location location = Location::parse(c.text);
    EXPECT_EQ(location.engine, c.engine) << c.text;
    EXPECT_EQ(location.target, c.text);
  }
}

TEST(StoreLocation, ShownTextMasksEveryPasswordSpelling) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"postgresql://till:s3cret@db.local:5432/shop", "postgresql://till:***@db.local:5432/shop"},
      {"postgres://till@db.local/shop?password=s3cret&sslmode=require",
       "postgres://till@db.local/shop?password=***&sslmode=require"},
      {"host=db.local password=s3cret dbname=shop", "host=db.local password=*** dbname=shop"},
      {"host=db.local password = 'a b\\'c' dbname=shop",
       "host=db.local password = *** dbname=shop"},
      {"host=/tmp/pg dbname=shop", "host=/tmp/pg dbname=shop"},
      {"var/password=x.sqlite", "var/password=x.sqlite"},
  };
  for (const Case& c : cases) {
    std::string shown = Location::parse(c.text).shown();
    EXPECT_EQ(shown, c.shown) << c.text;
    EXPECT_EQ(shown.find("s3cret"), std::string::npos) << c.text;
  }
}

TEST(StorePlaceholders, NumberedAsSqliteNumbersThem) {
  struct Case {
    const char* sql;
    const char* numbered;
    int count;
  };
  const Case cases[] = {
      {"SELECT ?, ?", "SELECT $1, $2", 2},
      {"WHERE a = ?2 AND b = ?1 AND c = ?2", "WHERE a = $2 AND b = $1 AND c = $2", 2},
      {"WHERE a = ?3 AND b = ?", "WHERE a = $3 AND b = $4", 4},
      {"WHERE a = :org AND b = :name OR c = :org", "WHERE a = $1 AND b = $2 OR c = $1", 2},
      // Inside quotes, comments and casts nothing is a parameter.
      {"SELECT '?', 'it''s :x', \"odd?\" -- ? :y\n, x::text, ?",
       "SELECT '?', 'it''s :x', \"odd?\" -- ? :y\n, x::text, $1", 1},
  };
  for (const Case& c : cases) {
    NumberedSql out = number_placeholders(c.sql);
    EXPECT_EQ(out.sql, c.numbered) << c.sql;
    EXPECT_EQ(out.count, c.count) << c.sql;
  }
  NumberedSql named = number_placeholders("WHERE a = :org AND b = :name");
  EXPECT_EQ(named.names.at(":org"), 1);
  EXPECT_EQ(named.names.at(":name"), 2);
}

}  // namespace
}  // namespace verbix::backend::store
