// rules/cases/approval_keys.json against the backend's route table: each
// action's route asks exactly for the row's approval keys, and every route
// protected by approval has its row. The till's suite checks the same rows
// against what it sends at once instead of queuing.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "routes/routes.h"
#include "rules_cases.h"

namespace verbix::backend {
namespace {

std::string route_name(const Route& route) {
  return route.method + " " + route.pattern;
}

TEST(ApprovalKeysCases, EachActionsRouteAsksForItsKeys) {
  const Router router = shop_routes();
  std::set<std::string> listed;
  for (const json& row : rules_table_rows("approval_keys")) {
    if (row["route"].is_null()) continue;  // no such route in this backend yet
    const std::string name = row["route"];
    SCOPED_TRACE(row["action"].get<std::string>() + " → " + name);
    listed.insert(name);
    const auto routes = router.routes();
    auto found = std::find_if(routes.begin(), routes.end(),
                              [&](const Route* route) { return route_name(*route) == name; });
    ASSERT_NE(found, routes.end()) << "the backend has no such route";
    const auto& asked = (*found)->rules.approval;
    EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()),
              row["keys"].get<std::set<std::string>>());
  }
  for (const Route* route : router.routes()) {
    if (!route->rules.approval.empty()) {
      EXPECT_TRUE(listed.contains(route_name(*route)))
          << route_name(*route) << " asks for approval but has no row in approval_keys.json";
    }
  }
}

}  // namespace
}  // namespace verbix::backend
