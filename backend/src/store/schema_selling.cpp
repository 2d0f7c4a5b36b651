// Catalog and stock, pricing and loyalty, customers as far as selling needs
// them, shifts and finance, held receipts and sales.
//
// Money columns hold exact integers of the currency's smallest unit (whole sum
// for UZS); quantities hold thousandths of a unit (`qty` 2500 is 2.5 stems or
// kilograms), so stock arithmetic never goes through binary fractions. Times are
// ISO 8601 UTC texts, which compare correctly as text.
#include "store/schema.h"

namespace verbix::backend::store::schema {
namespace {

// The partial index `cash_shifts_open` holds only rows with status 'open': a register can have
// many closed shifts, but opening a second while one is open fails. `customers` is created before
// `loyalty_cards`, which refers back to it, so `customers.loyalty_card_id` has no foreign key and
// the writing code must keep the two sides in step. `sales` and `held_receipts` are unique by
// organisation and the till's own id, so a receipt sent twice cannot become two rows.
// `stock_levels` has no row for a product until one is written, so readers must handle a missing
// row as well as a zero.
constexpr Migration kSteps[] = {
    {300, "catalog and stock", R"sql(
CREATE TABLE categories (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  parent_id INTEGER REFERENCES categories(id),
  name TEXT NOT NULL,
  image_url TEXT NOT NULL DEFAULT '',
  sort_order INTEGER NOT NULL DEFAULT 0,
  color TEXT NOT NULL DEFAULT '#0875D1',
  all_branches INTEGER NOT NULL DEFAULT 1,
  branch_ids TEXT NOT NULL DEFAULT '[]',
  created_branch_id INTEGER REFERENCES branches(id)
);
CREATE INDEX categories_organisation ON categories(organisation_id, parent_id);

CREATE TABLE products (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  branch_id INTEGER REFERENCES branches(id),  -- where it was created; sold everywhere
  category_id INTEGER REFERENCES categories(id),
  sku TEXT,
  internal_barcode TEXT,
  manufacturer_barcodes TEXT NOT NULL DEFAULT '[]',
  kind TEXT NOT NULL DEFAULT 'sale' CHECK (kind IN ('sale', 'service', 'consumable')),
  name TEXT NOT NULL,
  name_key TEXT NOT NULL,     -- the name case-folded, for sorting
  search_text TEXT NOT NULL,  -- every searchable field case-folded, see store/search_text.h
  price INTEGER NOT NULL,
  cost INTEGER NOT NULL DEFAULT 0,
  unit TEXT NOT NULL DEFAULT 'шт.',
  color TEXT NOT NULL DEFAULT '',
  size TEXT NOT NULL DEFAULT '',
  height TEXT NOT NULL DEFAULT '',
  min_stock INTEGER NOT NULL DEFAULT 0,
  supplier TEXT NOT NULL DEFAULT '',
  image_url TEXT NOT NULL DEFAULT '',
  active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX products_name ON products(organisation_id, name_key, id);
CREATE INDEX products_sku ON products(organisation_id, sku);
CREATE INDEX products_internal_barcode ON products(organisation_id, internal_barcode);

-- A warehouse of one branch, or shared (branch_id NULL). A branch sells from its
-- sales warehouse: the first active, enabled, sales-enabled one of its own, else a shared one.
CREATE TABLE warehouses (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  branch_id INTEGER REFERENCES branches(id),
  name TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1,
  enabled INTEGER NOT NULL DEFAULT 1,
  sales_enabled INTEGER NOT NULL DEFAULT 1,
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX warehouses_organisation ON warehouses(organisation_id, branch_id);

CREATE TABLE stock_levels (
  warehouse_id INTEGER NOT NULL REFERENCES warehouses(id),
  product_id INTEGER NOT NULL REFERENCES products(id),
  qty INTEGER NOT NULL,
  PRIMARY KEY (warehouse_id, product_id)
) WITHOUT ROWID;
CREATE INDEX stock_levels_product ON stock_levels(product_id);

-- The open receipt of each till (register + realtime client id), replaced
-- whole on every refresh; rows older than the reservation lifetime count for nothing.
CREATE TABLE cart_reservations (
  register_id INTEGER NOT NULL REFERENCES registers(id),
  source_client_id TEXT NOT NULL,
  product_id INTEGER NOT NULL REFERENCES products(id),
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  branch_id INTEGER NOT NULL REFERENCES branches(id),
  qty INTEGER NOT NULL,
  number TEXT,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (register_id, source_client_id, product_id)
) WITHOUT ROWID;
CREATE INDEX cart_reservations_branch ON cart_reservations(branch_id, product_id);
)sql"},
    {301, "customers, price lists, loyalty, currency, payment methods", R"sql(
CREATE TABLE price_lists (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  name TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  price_type TEXT NOT NULL DEFAULT 'retail' CHECK (price_type IN ('retail', 'cost', 'wholesale')),
  discount_percent REAL NOT NULL DEFAULT 0,
  active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE price_list_items (
  price_list_id INTEGER NOT NULL REFERENCES price_lists(id),
  product_id INTEGER NOT NULL REFERENCES products(id),
  price INTEGER NOT NULL,
  PRIMARY KEY (price_list_id, product_id)
) WITHOUT ROWID;

CREATE TABLE customers (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  name TEXT NOT NULL,
  phone TEXT NOT NULL DEFAULT '',
  bonuses INTEGER NOT NULL DEFAULT 0,
  discount REAL NOT NULL DEFAULT 0,
  debt_balance INTEGER NOT NULL DEFAULT 0,
  price_list_id INTEGER REFERENCES price_lists(id),
  loyalty_card_id INTEGER,
  status TEXT NOT NULL DEFAULT 'active',
  purchases_count INTEGER NOT NULL DEFAULT 0,
  total_spent INTEGER NOT NULL DEFAULT 0,
  last_purchase_at TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX customers_organisation ON customers(organisation_id);

CREATE TABLE customer_debt_entries (
  id INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  sale_id INTEGER,
  type TEXT NOT NULL CHECK (type IN ('charge', 'payment', 'return', 'adjustment')),
  amount INTEGER NOT NULL,
  balance_after INTEGER NOT NULL,
  payment_method TEXT,
  comment TEXT NOT NULL DEFAULT '',
  created_by_user_id INTEGER,
  created_at TEXT NOT NULL
);
CREATE INDEX customer_debt_entries_customer ON customer_debt_entries(customer_id, id);

CREATE TABLE loyalty_cards (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  card_number TEXT NOT NULL,
  tier TEXT NOT NULL DEFAULT 'Стандарт',
  bonus_balance INTEGER NOT NULL DEFAULT 0,
  discount_percent REAL NOT NULL DEFAULT 0,
  client_id INTEGER REFERENCES customers(id),
  created_at TEXT NOT NULL,
  UNIQUE (organisation_id, card_number)
);

-- The till evaluates the rules itself; the lists are JSON arrays as it reads them.
CREATE TABLE loyalty_rules (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  name TEXT NOT NULL,
  type TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  active INTEGER NOT NULL DEFAULT 1,
  priority INTEGER NOT NULL DEFAULT 100,
  stackable INTEGER NOT NULL DEFAULT 0,
  stop_processing INTEGER NOT NULL DEFAULT 0,
  discount_type TEXT NOT NULL DEFAULT 'percent',
  discount_value REAL NOT NULL DEFAULT 0,
  buy_qty INTEGER NOT NULL DEFAULT 1,
  get_qty INTEGER NOT NULL DEFAULT 1,
  customer_group_id TEXT,
  customer_group_name TEXT NOT NULL DEFAULT '',
  branch_ids TEXT NOT NULL DEFAULT '[]',
  category_ids TEXT NOT NULL DEFAULT '[]',
  product_ids TEXT NOT NULL DEFAULT '[]',
  days_of_week TEXT NOT NULL DEFAULT '[]',
  starts_at TEXT NOT NULL DEFAULT '',
  ends_at TEXT NOT NULL DEFAULT '',
  start_time TEXT NOT NULL DEFAULT '',
  end_time TEXT NOT NULL DEFAULT '',
  timezone TEXT NOT NULL DEFAULT 'Asia/Tashkent'
);
CREATE INDEX loyalty_rules_organisation ON loyalty_rules(organisation_id);

-- Rates are sums per unit of the currency (not money amounts themselves).
CREATE TABLE currency_configs (
  organisation_id INTEGER PRIMARY KEY REFERENCES organisations(id),
  multi_currency_enabled INTEGER NOT NULL DEFAULT 0,
  sales_currency TEXT NOT NULL DEFAULT 'UZS',
  incoming_currency TEXT NOT NULL DEFAULT 'UZS',
  usd_rate REAL NOT NULL DEFAULT 12600,
  rub_rate REAL NOT NULL DEFAULT 140
);

CREATE TABLE payment_methods (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  branch_id INTEGER REFERENCES branches(id),
  code TEXT NOT NULL,
  method_type TEXT NOT NULL,
  name TEXT NOT NULL,
  balance_id INTEGER,
  active INTEGER NOT NULL DEFAULT 1,
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX payment_methods_organisation ON payment_methods(organisation_id, sort_order);
)sql"},
    {302, "cash shifts and finance", R"sql(
CREATE TABLE cash_shifts (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  branch_id INTEGER NOT NULL REFERENCES branches(id),
  register_id INTEGER NOT NULL REFERENCES registers(id),
  user_id INTEGER,
  number INTEGER NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('open', 'closed')),
  opened_at TEXT NOT NULL,
  closed_at TEXT,
  opening_cash INTEGER NOT NULL DEFAULT 0,
  opening_cash_by_currency TEXT NOT NULL DEFAULT '{}',
  closing_cash INTEGER,
  closing_cash_by_currency TEXT,
  cash INTEGER NOT NULL DEFAULT 0,
  card INTEGER NOT NULL DEFAULT 0,
  click INTEGER NOT NULL DEFAULT 0,
  payme INTEGER NOT NULL DEFAULT 0,
  transfer INTEGER NOT NULL DEFAULT 0,
  debt INTEGER NOT NULL DEFAULT 0,
  total INTEGER NOT NULL DEFAULT 0,
  refunds INTEGER NOT NULL DEFAULT 0,
  checks INTEGER NOT NULL DEFAULT 0,
  bouquets_built INTEGER NOT NULL DEFAULT 0,
  orders_created INTEGER NOT NULL DEFAULT 0
);
-- At most one open shift per register.
CREATE UNIQUE INDEX cash_shifts_open ON cash_shifts(register_id) WHERE status = 'open';
CREATE INDEX cash_shifts_register ON cash_shifts(register_id, id);

CREATE TABLE finance_categories (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  type TEXT NOT NULL CHECK (type IN ('income', 'expense')),
  name TEXT NOT NULL,
  color TEXT NOT NULL DEFAULT '#147bd1',
  active INTEGER NOT NULL DEFAULT 1,
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX finance_categories_organisation ON finance_categories(organisation_id);

-- `balance` is in the balance's own currency.
CREATE TABLE finance_balances (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  branch_id INTEGER REFERENCES branches(id),
  name TEXT NOT NULL,
  balance INTEGER NOT NULL DEFAULT 0,
  currency TEXT NOT NULL DEFAULT 'UZS',
  active INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX finance_balances_organisation ON finance_balances(organisation_id, branch_id);

CREATE TABLE finance_operations (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  type TEXT NOT NULL CHECK (type IN ('income', 'expense')),
  category_id INTEGER REFERENCES finance_categories(id),
  from_balance_id INTEGER REFERENCES finance_balances(id),
  to_balance_id INTEGER REFERENCES finance_balances(id),
  branch_id INTEGER REFERENCES branches(id),
  amount INTEGER NOT NULL,
  currency TEXT NOT NULL,
  amount_base INTEGER NOT NULL,
  exchange_rate REAL NOT NULL,
  comment TEXT NOT NULL DEFAULT '',
  counterparty TEXT NOT NULL DEFAULT '',
  operation_date TEXT NOT NULL,
  operation_at TEXT NOT NULL,
  created_by_user_id INTEGER,
  created_at TEXT NOT NULL,
  client_operation_id TEXT
);
CREATE INDEX finance_operations_organisation ON finance_operations(organisation_id, operation_at);
)sql"},
    {303, "held receipts and sales", R"sql(
CREATE TABLE held_receipts (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  branch_id INTEGER NOT NULL REFERENCES branches(id),
  register_id INTEGER REFERENCES registers(id),
  user_id INTEGER,
  client_held_receipt_id TEXT NOT NULL,
  number TEXT NOT NULL DEFAULT '',
  customer_id INTEGER,
  customer_name TEXT NOT NULL DEFAULT '',
  comment TEXT NOT NULL DEFAULT '',
  discount INTEGER NOT NULL DEFAULT 0,
  delivery_amount INTEGER NOT NULL DEFAULT 0,
  courier_user_id TEXT,
  payment_method TEXT NOT NULL DEFAULT 'cash',
  total INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL CHECK (status IN ('held', 'restored', 'cancelled')),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (organisation_id, client_held_receipt_id)
);
CREATE INDEX held_receipts_branch ON held_receipts(branch_id, status);

-- The lines of a held receipt and of a sale share one shape; `details` keeps the
-- till's display figures (line currency amounts, price list, gifts, executor).
CREATE TABLE held_receipt_items (
  id INTEGER PRIMARY KEY,
  held_receipt_id INTEGER NOT NULL REFERENCES held_receipts(id),
  position INTEGER NOT NULL,
  type TEXT NOT NULL,
  product_id INTEGER,
  bouquet_id INTEGER,
  order_id INTEGER,
  name TEXT NOT NULL,
  category TEXT NOT NULL DEFAULT '',
  qty INTEGER NOT NULL,
  price INTEGER NOT NULL,
  base_price INTEGER,
  discount INTEGER NOT NULL,
  total INTEGER NOT NULL,
  details TEXT NOT NULL DEFAULT '{}'
);
CREATE INDEX held_receipt_items_receipt ON held_receipt_items(held_receipt_id, position);

CREATE TABLE sales (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  branch_id INTEGER NOT NULL REFERENCES branches(id),
  register_id INTEGER NOT NULL REFERENCES registers(id),
  shift_id INTEGER NOT NULL REFERENCES cash_shifts(id),
  number INTEGER NOT NULL,
  client_sale_id TEXT NOT NULL,
  customer_id INTEGER REFERENCES customers(id),
  cashier_id INTEGER,
  total INTEGER NOT NULL,
  goods_total INTEGER NOT NULL,
  delivery_amount INTEGER NOT NULL,
  discount INTEGER NOT NULL,
  bonus_accrued INTEGER NOT NULL,
  currency TEXT NOT NULL,
  payment_method TEXT NOT NULL,
  sales_channel_id TEXT NOT NULL,
  sales_channel_name TEXT NOT NULL,
  quick_workflow INTEGER NOT NULL DEFAULT 0,
  details TEXT NOT NULL DEFAULT '{}',
  created_at TEXT NOT NULL,
  UNIQUE (organisation_id, client_sale_id)
);
CREATE INDEX sales_branch ON sales(branch_id, id);
CREATE INDEX sales_shift ON sales(shift_id);

CREATE TABLE sale_items (
  id INTEGER PRIMARY KEY,
  sale_id INTEGER NOT NULL REFERENCES sales(id),
  position INTEGER NOT NULL,
  type TEXT NOT NULL,
  product_id INTEGER,
  bouquet_id INTEGER,
  order_id INTEGER,
  name TEXT NOT NULL,
  category TEXT NOT NULL DEFAULT '',
  qty INTEGER NOT NULL,
  price INTEGER NOT NULL,
  base_price INTEGER,
  discount INTEGER NOT NULL,
  total INTEGER NOT NULL,
  details TEXT NOT NULL DEFAULT '{}'
);
CREATE INDEX sale_items_sale ON sale_items(sale_id, position);

-- `amount` is in the payment's currency, `amount_base` in sum.
CREATE TABLE sale_payments (
  id INTEGER PRIMARY KEY,
  sale_id INTEGER NOT NULL REFERENCES sales(id),
  position INTEGER NOT NULL,
  method TEXT NOT NULL,
  method_code TEXT NOT NULL DEFAULT '',
  method_label TEXT NOT NULL DEFAULT '',
  payment_method_id TEXT,
  amount INTEGER NOT NULL,
  currency TEXT NOT NULL,
  amount_base INTEGER NOT NULL,
  exchange_rate REAL NOT NULL
);
CREATE INDEX sale_payments_sale ON sale_payments(sale_id, position);
)sql"},
    {304, "customer contacts", R"sql(
-- What a till's customer forms record beside name and phone; `addresses` is a JSON array of texts.
ALTER TABLE customers ADD COLUMN email TEXT NOT NULL DEFAULT '';
ALTER TABLE customers ADD COLUMN address TEXT NOT NULL DEFAULT '';
ALTER TABLE customers ADD COLUMN addresses TEXT NOT NULL DEFAULT '[]';
ALTER TABLE customers ADD COLUMN notes TEXT NOT NULL DEFAULT '';
ALTER TABLE customers ADD COLUMN source TEXT NOT NULL DEFAULT '';
)sql"},
    {305, "currency rate history", R"sql(
-- The rates each configuration change put in force, so a sale made offline
-- is judged by the rates of its own time, not only today's.
CREATE TABLE currency_rate_history (
  id INTEGER PRIMARY KEY,
  organisation_id INTEGER NOT NULL REFERENCES organisations(id),
  usd_rate REAL NOT NULL,
  rub_rate REAL NOT NULL,
  valid_from TEXT NOT NULL
);
CREATE INDEX currency_rate_history_org ON currency_rate_history(organisation_id, valid_from);
)sql"},
};

}  // namespace

// Later steps build on earlier ones, so they have to run in ascending order: 301 refers to the
// products of 300, the sales of 303 refer to the shifts of 302 and the customers of 301, and 304
// alters the customers table of 301. The columns 304 adds are NOT NULL and therefore need their
// defaults, because customers already stored receive that value: an older customer gets '[]' for
// `addresses`, which still reads as a JSON array. A new column for an existing table belongs in a
// further step, since a database that has passed 301 does not gain it from an edited CREATE TABLE.
std::span<const Migration> selling() {
  // The span takes its length from the array type, so a step added to the list is included without
  // a count to update.
  return kSteps;
}

}  // namespace verbix::backend::store::schema
