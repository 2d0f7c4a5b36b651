// The currencies the shop sells in and their rates to sum.
#include "routes/routes.h"
#include "store/currency_repository.h"

namespace verbix::backend {
namespace {

// Gives a till its organisation's currency settings, with the sum fixed as base currency. Each
// rate goes out twice, as a flat field and under "rates", from the same stored value, so the two
// cannot disagree. Another currency needs adding to the supported list and to both forms.
Outcome currency_config(Call& call) {
  auto c = store::currency_config(call.db(), call.till().organisation_id);
  return Reply(json{{"config",
                     {{"baseCurrency", "UZS"},
                      {"multiCurrencyEnabled", c.multi_currency_enabled},
                      {"salesCurrency", c.sales_currency},
                      {"incomingCurrency", c.incoming_currency},
                      {"supportedCurrencies", json::array({"UZS", "USD", "RUB"})},
                      {"usdToUzsRate", c.usd_rate},
                      {"rubToUzsRate", c.rub_rate},
                      {"rates", {{"USD", c.usd_rate}, {"RUB", c.rub_rate}}}}}});
}

}  // namespace

void add_currency_routes(Router& router) {
  router.get("/api/currency/config", currency_config, {.rights = any_employee()});
}

}  // namespace verbix::backend
