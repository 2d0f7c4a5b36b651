// The demo catalog on a fresh store: a flower shop of a few hundred items with
// drawn photos, stock in every branch, and what selling needs besides.
#include "seed/catalog.h"

#include <gtest/gtest.h>

#include <set>

#include "store/catalog_repository.h"
#include "store/migrations.h"
#include "store/search_text.h"
#include "store/stock_repository.h"
#include "support/temp_dir.h"
#include "support/test_store.h"

namespace verbix::backend {
namespace {

// COUNT gives a row even when nothing matches, so -1 can only mean that no row came back, and it
// equals none of the expected counts.
std::int64_t count(store::Db& db, const char* sql, std::int64_t organisation) {
  return db.query(sql)
      .bind_all(organisation)
      .first([](store::Row row) { return row.get<std::int64_t>("n"); })
      .value_or(-1);
}

TEST(SeedCatalog, AFlowerShopWithStockInEveryBranch) {
  // Declared before the store, the directory is destroyed after it, so the database is closed by
  // the time the directory goes.
  verbix::test::TempDir dir;
  store::Db db(test::store_at(dir / "shop.sqlite"), store::Mode::kWriter);
  ASSERT_TRUE(store::migrate(db, store::shop_migrations()));
  db.exec("INSERT INTO organisations (id, code, name) VALUES (1, '100001', 'Демо')");
  // Both branches must exist before the seeding, since the stock of each is checked further down.
  db.exec(
      "INSERT INTO branches (id, organisation_id, name) VALUES (1, 1, 'Центральный'), (2, 1, "
      "'Чиланзар')");
  // The seeding runs in one transaction, and the reads below come after its commit.
  store::Transaction seeding(db);
  seed::seed_catalog(db, 1, std::chrono::system_clock::now());
  seeding.commit();

  // The limit is well above the 400 allowed below, so a single page holds the whole catalog and
  // the loop sees every product.
  auto all = store::list_products(db, 1, {.limit = 1000});
  EXPECT_GE(all.total, 250);
  EXPECT_LE(all.total, 400);
  std::set<std::string> names;
  std::map<std::string, int> per_category;
  std::vector<std::int64_t> stocked;
  for (const auto& p : all.products) {
    SCOPED_TRACE(p.name);
    // insert reports false in second when the name is already in the set.
    EXPECT_TRUE(names.insert(p.name).second) << "names are unique";
    EXPECT_GT(p.price, 0);
    ++per_category[p.category];
    // %3C is the encoded "<", so the drawing has to be escaped from its first character.
    EXPECT_TRUE(p.image_url.starts_with("data:image/svg+xml,%3Csvg"));
    EXPECT_LT(p.image_url.size(), 1200u) << "photos stay small";
    // Nothing a data URL must not carry raw.
    EXPECT_EQ(p.image_url.find_first_of("<>#\" "), std::string::npos);
    // Services have no article and are kept out of the stocked list, so the stock share below is
    // measured on goods alone.
    if (p.kind == "service") {
      EXPECT_TRUE(p.sku.empty());
    } else {
      EXPECT_EQ(p.sku.size(), 5u);
      // Eight fixed digits and the five of the article make thirteen: article 10001 gives
      // 2100000010001.
      EXPECT_EQ(p.internal_barcode, "21000000" + p.sku);
      stocked.push_back(p.id);
    }
  }
  EXPECT_GE(per_category["Цветы"], 150);
  for (const char* category : {"Зелень", "Упаковка", "Ленты", "Декор", "Открытки", "Услуги"}) {
    // operator[] gives 0 for a category that no product had, so a missing category fails here by
    // its name.
    EXPECT_GT(per_category[category], 0) << category;
  }
  EXPECT_TRUE(names.contains("Роза Фридом 60 см"));
  EXPECT_TRUE(names.contains("Тюльпан Стронг Голд 40 см"));

  for (std::int64_t branch : {1, 2}) {
    SCOPED_TRACE("branch " + std::to_string(branch));
    auto figures = store::stock_figures(
        db, 1, {.branch_id = branch, .now = std::chrono::system_clock::now()}, stocked);
    int in_stock = 0;
    for (const auto& [id, f] : figures) in_stock += f.physical > 0 ? 1 : 0;
    // More than three quarters of the goods must be in stock, not all of them. The product is
    // taken before the division: 250 goods give 750 / 4 = 187, so at least 188 are needed.
    EXPECT_GT(in_stock, static_cast<int>(stocked.size()) * 3 / 4);
    EXPECT_FALSE(store::allow_negative_stock(db, branch));
  }

  EXPECT_EQ(count(db, "SELECT COUNT(*) AS n FROM price_lists WHERE organisation_id = ?1", 1), 2);
  EXPECT_EQ(count(db,
                  "SELECT COUNT(*) AS n FROM loyalty_rules WHERE organisation_id = ?1 AND type = "
                  "'bonus_campaign'",
                  1),
            1);
  EXPECT_EQ(count(db,
                  "SELECT COUNT(*) AS n FROM loyalty_rules WHERE organisation_id = ?1 AND type = "
                  "'bundle'",
                  1),
            1);
  // Counts what the two queries above leave out, so together the three fix the number of loyalty
  // rules at three.
  EXPECT_EQ(
      count(db,
            "SELECT COUNT(*) AS n FROM loyalty_rules WHERE organisation_id = ?1 AND type NOT IN "
            "('bonus_campaign', 'bundle')",
            1),
      1);
  // The list names six codes and six rows are expected, so a missing method shows up as a smaller
  // count. Methods with other codes are not counted.
  EXPECT_EQ(count(db,
                  "SELECT COUNT(*) AS n FROM payment_methods WHERE organisation_id = ?1"
                  " AND code IN ('cash', 'uzcard', 'humo', 'click', 'payme', 'transfer')",
                  1),
            6);
  EXPECT_EQ(count(db, "SELECT COUNT(*) AS n FROM finance_balances WHERE organisation_id = ?1", 1),
            2);
  // The configuration must carry both rates above zero; a row with either one unset is not
  // counted.
  EXPECT_EQ(count(db,
                  "SELECT COUNT(*) AS n FROM currency_configs WHERE organisation_id = ?1"
                  " AND usd_rate > 0 AND rub_rate > 0",
                  1),
            1);
}

TEST(SearchText, FoldsRussianAndUzbekLettersAndReadsYoAsYe) {
  struct Case {
    const char* text;
    const char* folded;
  };
  // Besides case, Ё and ё both come out as е, so a search typed either way meets the same text.
  // Latin letters are lowered too, and digits stay as they are.
  for (const Case& c : {Case{"Роза ФРИДОМ", "роза фридом"}, Case{"Ёлка Зелёная", "елка зеленая"},
                        Case{"ЎҚҒҲ", "ўқғҳ"}, Case{"Tulip 40 см", "tulip 40 см"}}) {
    EXPECT_EQ(store::fold_case(c.text), c.folded) << c.text;
  }
  // The text has an ordinary blank and a no-break space, and both must go.
  EXPECT_EQ(store::without_blanks("роза 60\u00a0см"), "роза60см");
}

}  // namespace
}  // namespace verbix::backend
