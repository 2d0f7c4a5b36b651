/*
 * Builds a demo shop through the store's insert functions and returns its sign-in details in plain
 * text, because the database receives just hashes of them. Rows go in parent first: the
 * organisation's id is needed by the branches, and the branch ids by the registers and the staff.
 * The rights helpers build the JSON permission maps, and the random helpers make a password and a
 * PIN for each member. The growing staff list is both the result and the record of PINs already
 * given out. Nothing here commits or rolls back.
 */
#include "seed/organisation.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "platform/permissions.h"
#include "store/organisation_repository.h"
#include "store/secrets.h"
#include "store/staff_repository.h"

namespace verbix::backend::seed {
namespace {

constexpr const char* kOrganisationCode = "100001";

// Letters and digits that cannot be mistaken for one another when read aloud or typed.
std::string random_password(std::size_t length) {
  static constexpr char kAlphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string password;
  for (std::size_t i = 0; i < length; ++i) {
    // sizeof also counts the literal's closing NUL, so the 1 is taken off to keep the bound at 55
    // and the NUL out of passwords.
    password.push_back(kAlphabet[store::random_below(sizeof kAlphabet - 1)]);
  }
  return password;
}

// A PIN nobody else in the shop has, so a PIN alone tells who is at the till.
std::string random_pin(const std::vector<StaffSignIn>& taken) {
  // Draws again until the PIN is free. The list must leave at least one of the 10,000 PINs unused,
  // or the loop would not end; here at most three are taken.
  while (true) {
    std::string pin = std::to_string(store::random_below(10000));
    // Restores leading zeros lost in the number: 42 becomes "0042" and 7 becomes "0007". The bound
    // of 10000 keeps the text within four digits, so 4 - size cannot wrap around.
    pin.insert(0, 4 - pin.size(), '0');
    bool unique = std::none_of(taken.begin(), taken.end(),
                               [&](const StaffSignIn& s) { return s.pin == pin; });
    if (unique) return pin;
  }
}

// Every right at the till; the behaviour flag stays off.
json all_rights() {
  json map = json::object();
  for (std::string_view key : pos_permission_keys()) map[std::string(key)] = true;
  // Must come after the loop: if the key list holds this key too, the loop has just set it to true
  // and this line turns it off again.
  map["pos.behavior.returnToPinAfterAction"] = false;
  for (const char* role : {"seller", "florist", "packer", "courier"}) {
    map[std::string("meta.user_type.") + role] = true;
  }
  return map;
}

// Writes true for the keys given and leaves the others out of the map, so a right that is not
// granted is absent and not stored as false.
json rights(std::initializer_list<const char*> keys) {
  json map = json::object();
  for (const char* key : keys) map[key] = true;
  return map;
}

// Sells, takes payments and keeps the shift with its cash in and out; refunds,
// manual discounts and closing the shift need an administrator's password. The
// catalog, costs, the printer's settings and the registers are not the
// cashier's.
json cashier_rights() {
  // An "approval." key does not replace the right it guards: refund, applyDiscount and shift.close
  // each appear twice, once as the plain right and once with the prefix. Keep both entries
  // together when changing one. The florist's write-off right follows the same pattern.
  return rights({"pos.enabled",
                 "pos.nav.sales",
                 "pos.nav.orders",
                 "pos.nav.readyBouquets",
                 "pos.nav.customers",
                 "pos.nav.shift",
                 "pos.telegramRequests.view",
                 "pos.telegramRequests.sell",
                 "pos.sales.sell",
                 "pos.receipt.close",
                 "pos.sales.acceptPayment",
                 "pos.sales.refund",
                 "pos.sales.changeQuantity",
                 "pos.sales.applyDiscount",
                 "pos.shift.open",
                 "pos.shift.close",
                 "pos.finance.view",
                 "pos.sales.customer",
                 "pos.sales.hold",
                 "pos.sales.deleteLine",
                 "pos.bouquets.sellReady",
                 "pos.print.receipt",
                 "pos.print.precheck",
                 "pos.print.reprint",
                 "pos.orders.view",
                 "pos.orders.create",
                 "pos.orders.status",
                 "pos.customers.view",
                 "pos.customers.edit",
                 "pos.stock.view",
                 "meta.user_type.seller",
                 "approval.pos.sales.refund",
                 "approval.pos.sales.applyDiscount",
                 "approval.pos.shift.close"});
}

// Builds and takes apart bouquets and goes back to the PIN screen after each
// action; writing a bouquet off needs an administrator's password. Neither
// sells nor keeps a shift.
json florist_rights() {
  return rights({"pos.enabled", "pos.nav.orders", "pos.nav.warehouse", "pos.nav.bouquetBuilder",
                 "pos.nav.readyBouquets", "pos.telegramRequests.view",
                 "pos.telegramRequests.assemble", "pos.bouquets.viewCost", "pos.bouquets.build",
                 "pos.bouquets.disassemble", "pos.bouquets.writeOff", "pos.orders.view",
                 "pos.orders.status", "pos.stock.view", "pos.behavior.returnToPinAfterAction",
                 "meta.user_type.florist", "meta.user_type.packer",
                 "approval.pos.bouquets.writeOff"});
}

}  // namespace

DemoOrganisation seed_organisation(store::Db& db) {
  DemoOrganisation shop{.code = kOrganisationCode};
  shop.id = store::insert_organisation(db, {.code = kOrganisationCode,
                                            .name = "Демо-цветы",
                                            .brand_name = "Демо-цветы",
                                            .legal_name = "ООО «Демо-цветы»",
                                            .status = "active",
                                            .subscription_status = "active",
                                            .timezone = "Asia/Tashkent",
                                            .currency = "UZS"});
  std::int64_t centre = store::insert_branch(db, {.organisation_id = shop.id,
                                                  .name = "Центральный",
                                                  .city = "Ташкент",
                                                  .address = "ул. Садовая, 1"});
  // The one branch here that sets allow_negative_stock, so the demo has two branches that differ
  // in this setting.
  std::int64_t south = store::insert_branch(db, {.organisation_id = shop.id,
                                                 .name = "Южный",
                                                 .city = "Ташкент",
                                                 .address = "ул. Цветочная, 12",
                                                 .allow_negative_stock = true});
  // Register names repeat between branches ("Касса 1" is in both), while the codes differ by their
  // C or S prefix.
  store::insert_register(db, {.branch_id = centre, .name = "Касса 1", .code = "C-01"});
  store::insert_register(db, {.branch_id = centre, .name = "Касса 2", .code = "C-02"});
  store::insert_register(db, {.branch_id = south, .name = "Касса 1", .code = "S-01"});

  struct Member {
    const char* role;
    const char* login;
    const char* name;
    json permissions;
    std::vector<std::int64_t> branches;
  };
  const Member members[] = {
      {"owner", "owner", "Владелец магазина", all_rights(), {centre, south}},
      {"admin", "admin", "Администратор", all_rights(), {centre, south}},
      {"cashier", "kassir", "Кассир Центрального", cashier_rights(), {centre}},
      {"florist", "florist", "Флорист Южного", florist_rights(), {south}},
  };
  for (const Member& m : members) {
    // random_pin compares against the members finished so far, so this object must join shop.staff
    // before the next turn, or two members could get the same PIN.
    StaffSignIn sign_in{.role = m.role,
                        .login = m.login,
                        .password = random_password(12),
                        .pin = random_pin(shop.staff),
                        .branch_ids = m.branches};
    // The plain password and PIN stay in sign_in; the row gets their hashes, each made with its
    // own cost setting.
    store::insert_staff(
        db, {.organisation_id = shop.id,
             .login = m.login,
             .full_name = m.name,
             .role = m.role,
             .password_hash = store::hash_secret(sign_in.password, store::password_cost()),
             .pin_hash = store::hash_secret(sign_in.pin, store::pin_cost()),
             .permissions = m.permissions,
             .branch_ids = m.branches});
    // Comes last in the turn because the move empties sign_in, whose password and PIN the insert
    // above still reads.
    shop.staff.push_back(std::move(sign_in));
  }
  return shop;
}

}  // namespace verbix::backend::seed
