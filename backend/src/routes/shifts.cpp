// Cash shifts: a register takes money between an opening count and a closing
// count. Opening is keyed by the till's shift id and closing is idempotent, so
// both may be queued offline and replayed.
#include <chrono>

#include "common/try.h"
#include "core/money.h"
#include "platform/path_id.h"
#include "platform/till_scope.h"
#include "routes/routes.h"
#include "store/shift_repository.h"

namespace verbix::backend {
namespace {

json cash_by_currency_json(const json& stored) {
  if (stored.is_null()) return nullptr;
  json out = json::object();
  for (const auto& [code, minor] : stored.items()) {
    out[code] = minor_to_json(minor.get<std::int64_t>(), currency_scale(code));
  }
  return out;
}

json shift_json(const store::Shift& s, TimePoint now) {
  auto opened = parse_iso8601(s.opened_at);
  auto until = s.closed_at ? parse_iso8601(*s.closed_at) : std::optional(now);
  std::int64_t active_seconds = 0;
  if (opened && until && *until > *opened) {
    active_seconds = std::chrono::duration_cast<std::chrono::seconds>(*until - *opened).count();
  }
  const store::ShiftTotals& t = s.totals;
  return {{"id", s.id},
          {"number", s.number},
          {"status", s.status},
          {"openedAt", s.opened_at},
          {"closedAt", or_null(s.closed_at)},
          {"activeSeconds", active_seconds},
          {"userId", or_null(s.user_id)},
          {"storeId", s.branch_id},
          {"registerId", s.register_id},
          {"openingCash", s.opening_cash},
          {"closingCash", or_null(s.closing_cash)},
          {"openingCashByCurrency", cash_by_currency_json(s.opening_cash_by_currency)},
          {"closingCashByCurrency", cash_by_currency_json(s.closing_cash_by_currency)},
          {"totals",
           {{"cash", t.cash},
            {"card", t.card},
            {"click", t.click},
            {"payme", t.payme},
            {"transfer", t.transfer},
            {"debt", t.debt},
            {"total", t.total},
            {"refunds", t.refunds},
            {"checks", t.checks},
            {"bouquetsBuilt", t.bouquets_built},
            {"ordersCreated", t.orders_created}}}};
}

// A count per currency: {"UZS": 250000, "USD": 12.5}, kept in each currency's smallest unit.
Checked<json> cash_by_currency(const Fields& body, std::string_view key) {
  json out = json::object();
  if (!body.has(key) || body.value()[std::string(key)].is_null()) return out;
  const json& given = body.value()[std::string(key)];
  if (!given.is_object()) return std::unexpected(body.invalid(key, "объектом «валюта: сумма»"));
  for (const auto& [code, amount] : given.items()) {
    if (code != "UZS" && code != "USD" && code != "RUB") {
      return std::unexpected(body.invalid(key, "суммами в валютах UZS, USD, RUB"));
    }
    auto minor = to_minor(amount, currency_scale(code));
    if (!minor || *minor < 0) return std::unexpected(body.invalid(key, "суммами не меньше нуля"));
    out[code] = *minor;
  }
  return out;
}

// The register's open shift, else its last closed one, else none.
Outcome current_shift(Call& call) {
  VERBIX_TRY(auto register_id, requested_register(call, call.query, "registerId"));
  auto shift = store::current_shift(call.db(), register_id);
  return Reply(json{{"shift", shift ? shift_json(*shift, call.now) : json(nullptr)}});
}

// A register that already has an open shift answers with that shift: the till
// that asks to open one is then where it wanted to be.
Outcome open_shift(Call& call) {
  VERBIX_TRY(auto branch_id, session_branch(call));
  VERBIX_TRY(auto register_id, session_register(call));
  if (auto open = store::open_shift_of(call.db(), register_id)) {
    return Reply(json{{"shift", shift_json(*open, call.now)}});
  }
  store::ShiftOpening opening{.organisation_id = call.till().organisation_id,
                              .branch_id = branch_id,
                              .register_id = register_id};
  VERBIX_TRY(opening.user_id, call.body.optional_id("userId"));
  if (!opening.user_id) opening.user_id = call.till().user_id;
  VERBIX_TRY(auto cash, call.body.optional_money("openingCash", 0));
  opening.opening_cash = cash.value_or(0);
  if (opening.opening_cash < 0) {
    return std::unexpected(call.body.invalid("openingCash", "суммой не меньше нуля"));
  }
  VERBIX_TRY(opening.opening_cash_by_currency,
             cash_by_currency(call.body, "openingCashByCurrency"));
  store::Shift shift = store::open_shift(call.db(), opening, call.now);
  call.emit({.name = "shift:opened",
             .module = "shifts",
             .branch_id = branch_id,
             .register_id = register_id,
             .entity_type = "shift",
             .entity_id = std::to_string(shift.id),
             .payload = {{"shiftId", shift.id}, {"registerId", register_id}}});
  return Reply(json{{"shift", shift_json(shift, call.now)}});
}

void announce_closed(Call& call, const store::Shift& shift) {
  call.emit({.name = "shift:closed",
             .module = "shifts",
             .branch_id = shift.branch_id,
             .register_id = shift.register_id,
             .entity_type = "shift",
             .entity_id = std::to_string(shift.id),
             .payload = {{"shiftId", shift.id}, {"registerId", shift.register_id}}});
}

// Closing a closed shift answers it unchanged, so a queued close may arrive twice.
Outcome close_shift(Call& call) {
  const std::int64_t organisation = call.till().organisation_id;
  std::optional<store::Shift> shift;
  if (auto id = path_id(call, "id")) shift = store::find_shift(call.db(), organisation, *id);
  // The till's queue drops a close answered with this text once it shows the shift closed.
  if (!shift) {
    return std::unexpected(ApiError::not_found(
        "Смена не найдена (shift not found). Обновите страницу и попробуйте снова.",
        "SHIFT_NOT_FOUND"));
  }
  if (shift->status == "open") {
    VERBIX_TRY(auto cash, call.body.optional_money("closingCash", 0));
    if (cash && *cash < 0) {
      return std::unexpected(call.body.invalid("closingCash", "суммой не меньше нуля"));
    }
    VERBIX_TRY(auto by_currency, cash_by_currency(call.body, "closingCashByCurrency"));
    store::close_shift(call.db(), shift->id, cash.value_or(0), by_currency, call.now);
    shift = store::find_shift(call.db(), organisation, shift->id);
    announce_closed(call, *shift);
  }
  return Reply(json{{"shift", shift_json(*shift, call.now)}});
}

}  // namespace

std::expected<void, ApiError> close_register_shift(Call& call, std::int64_t register_id) {
  auto closed = store::close_open_shift(call.db(), register_id, call.now);
  if (!closed) {
    return std::unexpected(
        ApiError::conflict("SHIFT_NOT_OPEN", "На этой кассе нет открытой смены"));
  }
  announce_closed(call, *closed);
  return {};
}

void add_shift_routes(Router& router) {
  // Whether a shift is open is what selling needs to know; its money is the finance routes'.
  router.get("/api/shifts/current", current_shift,
             {.rights = any_employee({query_register("registerId")})});
  router.post(
      "/api/shifts/open", open_shift,
      {.rights = needs({"canStartShift"}), .key = "clientShiftId", .approval = {"pos.shift.open"}});
  router.post(
      "/api/shifts/{id}/close", close_shift,
      {.rights = needs({"canCloseShift"}, {path_shift("id")}), .approval = {"pos.shift.close"}});
}

}  // namespace verbix::backend
