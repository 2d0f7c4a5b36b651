// Control events: the till tells the owner that a receipt was cleared before
// sale or a line was deleted from an open receipt. Where and by whom come from
// the session, not from what the till wrote into the details.
#include <array>

#include "common/try.h"
#include "routes/routes.h"
#include "store/control_event_repository.h"

namespace verbix::backend {
namespace {

constexpr std::array kEventTypes{std::string_view{"receipt_cleared"},
                                 std::string_view{"receipt_item_deleted"}};
constexpr std::size_t kKeyLimit = 200;

// The key may sit beside the details or inside them.
Checked<std::string> event_key(const Fields& body, const Fields& details) {
  const Fields& holder = body.has("idempotencyKey") ? body : details;
  VERBIX_TRY(auto key, holder.text("idempotencyKey"));
  if (key.size() > kKeyLimit) {
    return std::unexpected(holder.invalid("idempotencyKey", "строкой до 200 символов"));
  }
  return key;
}

Outcome report_control_event(Call& call) {
  const Fields& body = call.body;
  VERBIX_TRY(auto type, body.text("eventType"));
  if (std::ranges::find(kEventTypes, type) == kEventTypes.end()) {
    return std::unexpected(
        body.invalid("eventType", "одним из receipt_cleared, receipt_item_deleted"));
  }
  VERBIX_TRY(auto details, body.record("details"));
  VERBIX_TRY(auto key, event_key(body, details));
  const auto& till = call.till();
  auto recorded = store::record_control_event(call.db(), till.organisation_id,
                                              {.event_type = type,
                                               .idempotency_key = key,
                                               .branch_id = till.branch_id,
                                               .register_id = till.register_id,
                                               .user_id = till.user_id,
                                               .details = details.value()},
                                              call.now);
  return Reply(json{{"event",
                     {{"id", recorded.event.id},
                      {"eventType", recorded.event.event_type},
                      {"createdAt", recorded.event.created_at}}},
                    {"replayed", recorded.replayed}});
}

}  // namespace

void add_control_event_routes(Router& router) {
  router.post("/api/telegram-reports/events", report_control_event,
              {.rights = any_employee(), .body_limit = 16 * 1024});
}

}  // namespace verbix::backend
