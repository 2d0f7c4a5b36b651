/*
 * Writes a sale across three tables and puts it together again. insert_sale stores the sales row
 * first, because lines and payments refer to its id. list_sales goes the other way with three
 * queries however many sales match: the sales, then their lines through lines_of, then their
 * payments, joined in memory by sale id. Amounts are stored as the caller worked them out; nothing
 * here adds up or checks totals.
 */
#include "store/sale_repository.h"

#include <map>

namespace verbix::backend::store {

// Up to three kinds of rows are written one statement at a time and no transaction is opened here,
// so a caller that needs all or nothing has to open one around the call.
void insert_sale(Db& db, std::int64_t organisation_id, Sale& s, TimePoint now) {
  s.created_at = iso8601(now);
  // The number is worked out inside the insert as the branch's highest plus one: a branch whose
  // last sale is 41 gets 42, and COALESCE gives the first sale of a branch 1. It takes no
  // placeholder, so ?5 is already client_sale_id although number stands before it in the column
  // list.
  db.query(
        "INSERT INTO sales (organisation_id, branch_id, register_id, shift_id, number,"
        " client_sale_id, customer_id, cashier_id, total, goods_total, delivery_amount, discount,"
        " bonus_accrued, currency, payment_method, sales_channel_id, sales_channel_name,"
        " quick_workflow, details, created_at) VALUES (?1, ?2, ?3, ?4,"
        " (SELECT COALESCE(MAX(number), 0) + 1 FROM sales WHERE branch_id = ?2), ?5, ?6, ?7, ?8,"
        " ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)")
      .bind_all(organisation_id, s.branch_id, s.register_id, s.shift_id, s.client_sale_id,
                s.customer_id, s.cashier_id, s.total, s.goods_total, s.delivery_amount, s.discount,
                s.bonus_accrued, s.currency, s.payment_method, s.sales_channel_id,
                s.sales_channel_name, s.quick_workflow, s.details, s.created_at)
      .run();
  // Must come before insert_lines, whose own inserts change the last id.
  s.id = db.last_insert_id();
  // The database chose the number, so it has to be asked for; any number the caller had put in the
  // struct is overwritten.
  s.number = db.query("SELECT number FROM sales WHERE id = ?1")
                 .bind_all(s.id)
                 .first([](Row row) { return row.get<std::int64_t>("number"); })
                 .value_or(0);
  insert_lines(db, LineTable::kSale, s.id, s.items);
  // Payments keep the order of the vector through position, as lines do, and list_sales sorts by
  // it.
  int position = 0;
  for (const SalePayment& p : s.payments) {
    db.query(
          "INSERT INTO sale_payments (sale_id, position, method, method_code, method_label,"
          " payment_method_id, amount, currency, amount_base, exchange_rate)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
        .bind_all(s.id, position++, p.method, p.method_code, p.method_label, p.payment_method_id,
                  p.amount, p.currency, p.amount_base, p.exchange_rate)
        .run();
  }
}

// A branch_id of 0 means all branches of the organisation, and an empty register or shift means no
// filter on it. Filters that are set must all match, and the limit counts sales, not lines or
// payments.
std::vector<Sale> list_sales(Db& db, std::int64_t organisation_id, const SaleFilter& filter) {
  // Each optional filter is written as "is NULL or equals", so one statement serves every
  // combination. The limit is ?5 and the sale id ?6, though they appear in the text the other way
  // round; the order in bind_all follows the numbers.
  auto rows = db.query(
                    "SELECT id, branch_id, register_id, shift_id, number, client_sale_id,"
                    " customer_id, cashier_id, total, goods_total, delivery_amount, discount,"
                    " bonus_accrued, currency, payment_method, sales_channel_id,"
                    " sales_channel_name, quick_workflow, details, created_at FROM sales"
                    " WHERE organisation_id = ?1 AND (?2 = 0 OR branch_id = ?2)"
                    " AND (CAST(?3 AS BIGINT) IS NULL OR register_id = ?3) AND (CAST(?4 AS BIGINT) "
                    "IS NULL OR shift_id = ?4)"
                    " AND (CAST(?6 AS BIGINT) IS NULL OR id = ?6) ORDER BY id DESC LIMIT ?5")
                  .bind_all(organisation_id, filter.branch_id, filter.register_id, filter.shift_id,
                            filter.limit, filter.sale_id);
  std::vector<Sale> sales;
  std::vector<std::int64_t> ids;
  while (rows.next()) {
    Row row = rows.row();
    Sale s;
    s.id = row.get<std::int64_t>("id");
    s.branch_id = row.get<std::int64_t>("branch_id");
    s.register_id = row.get<std::int64_t>("register_id");
    s.shift_id = row.get<std::int64_t>("shift_id");
    s.number = row.get<std::int64_t>("number");
    s.client_sale_id = row.get<std::string>("client_sale_id");
    s.customer_id = row.get<std::optional<std::int64_t>>("customer_id");
    s.cashier_id = row.get<std::optional<std::int64_t>>("cashier_id");
    s.total = row.get<std::int64_t>("total");
    s.goods_total = row.get<std::int64_t>("goods_total");
    s.delivery_amount = row.get<std::int64_t>("delivery_amount");
    s.discount = row.get<std::int64_t>("discount");
    s.bonus_accrued = row.get<std::int64_t>("bonus_accrued");
    s.currency = row.get<std::string>("currency");
    s.payment_method = row.get<std::string>("payment_method");
    s.sales_channel_id = row.get<std::string>("sales_channel_id");
    s.sales_channel_name = row.get<std::string>("sales_channel_name");
    s.quick_workflow = row.get<bool>("quick_workflow");
    s.details = row.get<json>("details");
    s.created_at = row.get<std::string>("created_at");
    ids.push_back(s.id);
    sales.push_back(std::move(s));
  }
  // Lines and payments are fetched for all the sales found at once, which avoids two more queries
  // per sale.
  auto lines = lines_of(db, LineTable::kSale, ids);
  std::map<std::int64_t, std::vector<SalePayment>> payments;
  json id_list = ids;
  auto paid = db.query(
                    "SELECT sale_id, method, method_code, method_label, payment_method_id, amount,"
                    " currency, amount_base, exchange_rate FROM sale_payments"
                    " WHERE sale_id IN (" +
                    db.dialect().ids_in("?1") + ") ORDER BY sale_id, position")
                  .bind_all(id_list);
  while (paid.next()) {
    Row row = paid.row();
    // SalePayment is filled by position, not by name. Several neighbouring fields are strings, so
    // reordering the struct would put values in the wrong fields without a compile error.
    payments[row.get<std::int64_t>("sale_id")].push_back(
        {row.get<std::string>("method"), row.get<std::string>("method_code"),
         row.get<std::string>("method_label"),
         row.get<std::optional<std::string>>("payment_method_id"), row.get<std::int64_t>("amount"),
         row.get<std::string>("currency"), row.get<std::int64_t>("amount_base"),
         row.get<double>("exchange_rate")});
  }
  for (Sale& s : sales) {
    // Indexing with [] creates an empty vector for a sale that has no entry, so a sale without
    // lines or payments ends up with empty lists. Moving out is fine because each sale id occurs
    // once.
    s.items = std::move(lines[s.id]);
    s.payments = std::move(payments[s.id]);
  }
  return sales;
}

// Goes through list_sales so that a single sale comes with its lines and payments, loaded in the
// same way. A sale of another organisation gives nullopt.
std::optional<Sale> find_sale(Db& db, std::int64_t organisation_id, std::int64_t sale_id) {
  auto found = list_sales(db, organisation_id, {.sale_id = sale_id, .limit = 1});
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

}  // namespace verbix::backend::store
