// Sync: what a till catches up with after missing pushed events (the latest
// sequence of its branch, then the events after its cursor), the cursor it
// reports, and a full sync it asks every till of its branch to run.
#include <set>

#include "common/text.h"
#include "common/try.h"
#include "routes/routes.h"
#include "store/sync_repository.h"

namespace verbix::backend {
namespace {

constexpr std::int64_t kDefaultPullLimit = 200;
constexpr std::int64_t kMaxPullLimit = 1000;
constexpr std::size_t kMaxClientIdLength = 200;

ApiError branch_not_found() {
  return ApiError::not_found("Филиал не найден", "BRANCH_NOT_FOUND");
}

// The branch a till names, which must be one of its organisation; nullopt when it names none.
Checked<std::optional<std::int64_t>> named_branch(const Call& call, const Fields& fields) {
  VERBIX_TRY(auto branch, fields.optional_id("branchId"));
  if (branch && !store::branch_in_organisation(call.db(), *branch, call.till().organisation_id)) {
    return std::unexpected(branch_not_found());
  }
  return branch;
}

Checked<std::int64_t> non_negative(const Fields& fields, std::string_view key,
                                   std::optional<std::int64_t> fallback) {
  auto value =
      fallback ? fields.value_or<std::int64_t>(key, *fallback) : fields.required<std::int64_t>(key);
  if (value && *value < 0) return std::unexpected(fields.invalid(key, "неотрицательным числом"));
  return value;
}

// "sales,orders" → {"sales", "orders"}; empty: every module.
std::set<std::string, std::less<>> module_filter(const std::optional<std::string>& text) {
  std::set<std::string, std::less<>> modules;
  std::string_view rest = text ? std::string_view(*text) : std::string_view();
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    std::string_view name = trim(rest.substr(0, comma));
    if (!name.empty()) modules.emplace(name);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return modules;
}

Outcome sync_status(Call& call) {
  const auto& branch = call.till().branch_id;
  return Reply(json{{"latestSeq", branch ? store::branch_latest_seq(call.db(), *branch) : 0}});
}

// A page of the branch's sequence after `since`. With a module filter the page
// still moves the cursor over the events it leaves out, so a till never pulls
// the same stretch twice.
Outcome pull_events(Call& call) {
  VERBIX_TRY(std::int64_t since, non_negative(call.query, "since", 0));
  VERBIX_TRY(std::int64_t limit, non_negative(call.query, "limit", kDefaultPullLimit));
  if (limit == 0) return std::unexpected(call.query.invalid("limit", "числом больше нуля"));
  VERBIX_TRY(auto named, named_branch(call, call.query));
  VERBIX_TRY(auto modules_text, call.query.optional<std::string>("modules"));
  const auto modules = module_filter(modules_text);
  const auto branch = named ? named : call.till().branch_id;

  json events = json::array();
  std::int64_t last_seq = since;
  bool has_more = false;
  std::int64_t latest = 0;
  if (branch) {
    auto page = store::branch_events_after(call.db(), *branch, since,
                                           static_cast<int>(std::min(limit, kMaxPullLimit)));
    for (const StoredEvent& event : page.events) {
      last_seq = event.seq;
      if (modules.empty() || modules.contains(event.module)) events.push_back(event.envelope());
    }
    has_more = page.has_more;
    latest = store::branch_latest_seq(call.db(), *branch);
  }
  return Reply(json{{"events", std::move(events)},
                    {"lastSeq", last_seq},
                    {"hasMore", has_more},
                    {"latestSeq", latest}});
}

Outcome save_cursor(Call& call) {
  VERBIX_TRY(std::string client_id, call.body.text("clientId"));
  if (client_id.size() > kMaxClientIdLength) {
    return std::unexpected(call.body.invalid("clientId", "не длиннее 200 символов"));
  }
  VERBIX_TRY(std::string client_type, call.body.value_or<std::string>("clientType", "pos"));
  VERBIX_TRY(auto named, named_branch(call, call.body));
  VERBIX_TRY(std::int64_t last_seq, non_negative(call.body, "lastSeq", std::nullopt));
  const Session& till = call.till();
  store::save_cursor(call.db(),
                     {.organisation_id = till.organisation_id,
                      .client_id = std::move(client_id),
                      .client_type = std::move(client_type),
                      .device_id = till.device_id,
                      .branch_id = named ? named : till.branch_id,
                      .last_seq = last_seq},
                     call.now);
  return Reply(json{{"ok", true}});
}

// Every till of the branch (the one asking too) refetches everything it shows.
Outcome force_sync(Call& call) {
  json payload = json::object();
  if (call.till().user_id) payload["requestedBy"] = std::to_string(*call.till().user_id);
  call.emit({.name = "sync:force", .module = "general", .payload = std::move(payload)});
  return Reply(json{{"ok", true}});
}

}  // namespace

void add_sync_routes(Router& router) {
  router.get("/api/sync/status", sync_status, {.rights = any_employee()});
  router.get("/api/pos/sync/pull", pull_events,
             {.rights = any_employee({query_branch("branchId")})});
  router.post("/api/sync/cursor", save_cursor, {.rights = any_employee({body_branch("branchId")})});
  router.post("/api/sync/force", force_sync, {.rights = any_employee()});
}

}  // namespace verbix::backend
