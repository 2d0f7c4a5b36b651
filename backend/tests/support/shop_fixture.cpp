/*
 * Fills a store with one fixed shop and returns the ids and plain secrets a test needs to sign in.
 * Rows are inserted parents first, because each insert returns the id the next ones refer to: the
 * organisation, its branches, their registers, then the staff with their branch lists. The code
 * and logins are constants, so a second call on the same store would insert the same values again.
 */
#include "support/shop_fixture.h"

#include "store/organisation_repository.h"
#include "store/secrets.h"
#include "store/staff_repository.h"

namespace verbix::backend::test {
namespace {

// Used for both the password and the PIN of each person, so one shop costs fourteen hashes for its
// seven people.
constexpr store::HashCost kCheap{1, 8 * 1024};

// The password is derived from the login: "kassir" gets "pw-kassir". The store is given only
// hashes, so the returned StaffLogin is where a test finds the plain password and PIN.
StaffLogin add_staff(store::Db& db, std::int64_t organisation, const std::string& role,
                     const std::string& login, const std::string& pin, json permissions,
                     std::vector<std::int64_t> branches, bool active = true) {
  StaffLogin person{.login = login, .password = "pw-" + login, .pin = pin};
  person.id = store::insert_staff(db, {.organisation_id = organisation,
                                       .login = login,
                                       .full_name = "Сотрудник " + login,
                                       .role = role,
                                       .password_hash = store::hash_secret(person.password, kCheap),
                                       .pin_hash = store::hash_secret(pin, kCheap),
                                       .permissions = std::move(permissions),
                                       .active = active,
                                       .branch_ids = std::move(branches)});
  return person;
}

}  // namespace

Shop make_shop(store::Db& db) {
  Shop shop{.code = "555001"};
  shop.organisation =
      store::insert_organisation(db, {.code = shop.code,
                                      .name = "Тестовые цветы",
                                      .status = "active",
                                      .subscription_status = "active",
                                      .timezone = "Asia/Tashkent",
                                      .currency = "UZS",
                                      .system_behavior = {{"requireSellerForSale", true}}});
  shop.centre = store::insert_branch(
      db, {.organisation_id = shop.organisation, .name = "Центр", .address = "Садовая, 1"});
  // The one branch that sets allow_negative_stock; the centre leaves it at its default, so the two
  // can be compared.
  shop.south = store::insert_branch(
      db, {.organisation_id = shop.organisation, .name = "Юг", .allow_negative_stock = true});
  shop.closed_branch = store::insert_branch(
      db, {.organisation_id = shop.organisation, .name = "Закрытый", .active = false});
  shop.centre_1 = store::insert_register(db, {.branch_id = shop.centre,
                                              .name = "Касса 1",
                                              .code = "C-01",
                                              .photo_url = "/media/registers/c01.jpg"});
  shop.centre_2 = store::insert_register(db, {.branch_id = shop.centre, .name = "Касса 2"});
  shop.centre_off =
      store::insert_register(db, {.branch_id = shop.centre, .name = "Старая", .active = false});
  shop.south_1 = store::insert_register(db, {.branch_id = shop.south, .name = "Касса Юг"});
  // The id is not kept, so a test that wants this register has to look it up through
  // closed_branch.
  store::insert_register(db, {.branch_id = shop.closed_branch, .name = "Касса закрытого"});

  const json pos = {{"pos.enabled", true}, {"pos.sales.sell", true}};
  // A copy, so the refund and approval keys added below stay with the cashier and do not reach the
  // others who share `pos`.
  json cashier = pos;
  cashier["pos.sales.refund"] = true;
  cashier["approval.pos.sales.refund"] = true;
  // Stored as an explicit false, next to a true for refunds; the other staff have neither approval
  // key.
  cashier["approval.pos.sales.applyDiscount"] = false;
  std::int64_t org = shop.organisation;
  // With no permission keys and no branches listed, only the role sets the owner apart.
  shop.owner = add_staff(db, org, "owner", "owner", "1111", json::object(), {});
  shop.admin = add_staff(db, org, "admin", "admin", "2222", pos, {shop.centre, shop.south});
  shop.cashier = add_staff(db, org, "cashier", "kassir", "3333", cashier, {shop.centre});
  shop.florist = add_staff(db, org, "florist", "florist", "4444", pos, {shop.south});
  shop.stockman =
      add_staff(db, org, "warehouse", "sklad", "5555", {{"pos.stock.view", true}}, {shop.centre});
  // Has the same rights as the florist, so the empty branch list is the only thing left to stop
  // this person.
  shop.newcomer = add_staff(db, org, "cashier", "novichok", "6666", pos, {});
  // Rights and branch are in order, so active = false alone is what a refused sign-in can be
  // traced to.
  shop.former = add_staff(db, org, "cashier", "byvshiy", "7777", pos, {shop.centre}, false);
  return shop;
}

}  // namespace verbix::backend::test
