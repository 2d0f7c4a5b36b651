// Which approval keys of the sales route a given sale actually touches.
#include <gtest/gtest.h>

#include "rules/sale_request.h"

namespace verbix::backend {
namespace {

// The price equals the base price and the discount is zero, so the line shows neither a changed
// price nor a discount. The cases below depend on this.
json plain_line() {
  return {{"productId", "7"}, {"qty", 1}, {"price", 11000}, {"basePrice", 11000}, {"discount", 0}};
}

// The customer is present but null, which must count as no customer.
json plain_sale() {
  return {{"clientSaleId", "s-1"},
          {"items", json::array({plain_line()})},
          {"discount", 0},
          {"customerId", nullptr},
          {"total", 11000}};
}

TEST(SaleApproval, APlainSaleNeedsOnlySellingAndPayment) {
  const json sale = plain_sale();
  EXPECT_TRUE(sale_needs("pos.sales.sell", sale));
  EXPECT_TRUE(sale_needs("pos.sales.acceptPayment", sale));
  for (const char* key : {"pos.sales.applyDiscount", "pos.sales.changePrice", "pos.sales.customer",
                          "pos.bouquets.sellReady", "pos.print.receipt"}) {
    EXPECT_FALSE(sale_needs(key, sale)) << key;
  }
}

TEST(SaleApproval, EachKeyAppliesWhenTheSaleDoesWhatItProtects) {
  struct Case {
    const char* what;
    const char* permission;
    // Edits a fresh plain sale in place, so the one change is the only reason for the key to
    // apply.
    std::function<void(json&)> change;
  };
  // A discount counts on the receipt or on a single line. A price counts as typed by hand when it
  // differs from the base price, here 9000 against 11000.
  const std::vector<Case> cases = {
      {"receipt discount", "pos.sales.applyDiscount", [](json& s) { s["discount"] = 5000; }},
      {"line discount", "pos.sales.applyDiscount",
       [](json& s) { s["items"][0]["discount"] = 1000; }},
      {"price typed by hand", "pos.sales.changePrice",
       [](json& s) { s["items"][0]["price"] = 9000; }},
      {"customer", "pos.sales.customer", [](json& s) { s["customerId"] = "12"; }},
      {"ready bouquet", "pos.bouquets.sellReady",
       [](json& s) {
         // The plain product line stays first, so the bouquet has to be found among the other
         // lines.
         s["items"].push_back({{"bouquetId", "3"}, {"qty", 1}, {"price", 90000}});
       }},
      {"printed receipt", "pos.print.receipt",
       [](json& s) {
         s["printRequest"] = {{"enabled", true}, {"targetDeviceId", 4}};
       }},
  };
  for (const Case& c : cases) {
    json sale = plain_sale();
    c.change(sale);
    EXPECT_TRUE(sale_needs(c.permission, sale)) << c.what;
  }

  // A price list's price is not a price changed by hand, and a print request turned off prints
  // nothing.
  json listed = plain_sale();
  // The same 9000 that needed the key above. Only the price list id set next makes the difference.
  listed["items"][0]["price"] = 9000;
  listed["items"][0]["priceListId"] = "2";
  EXPECT_FALSE(sale_needs("pos.sales.changePrice", listed));
  json unprinted = plain_sale();
  unprinted["printRequest"] = {{"enabled", false}};
  EXPECT_FALSE(sale_needs("pos.print.receipt", unprinted));
}

}  // namespace
}  // namespace verbix::backend
