// The shared rights table as the backend reads it, and the route table's
// declarations of what each route asks of the employee at the till.
#include "platform/capabilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/permissions.h"
#include "routes/routes.h"

namespace verbix::backend {
namespace {

json read_rules(const std::string& name) {
  std::ifstream in(std::string(VERBIX_RULES_DIR) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str());
}

// The cases the UI's tests run too: both sides build the same record from the same map.
TEST(Capabilities, TheSharedCasesGiveTheSameRecordAsTheTill) {
  const CapabilityTable& table = capability_table();
  ASSERT_EQ(table.capabilities.size(), 50u);
  for (const json& c : read_rules("cases/capabilities.json").at("cases")) {
    SCOPED_TRACE(c.at("what").get<std::string>());
    store::StaffRow staff{.role = c.at("role").get<std::string>(),
                          .permissions = c.at("permissions")};
    std::set<std::string> expected;
    if (c.contains("granted")) {
      expected = c["granted"].get<std::set<std::string>>();
    } else {
      auto denied = c.at("grantedAllBut").get<std::set<std::string>>();
      for (const CapabilityRule& rule : table.capabilities) {
        if (!denied.contains(rule.name)) expected.insert(rule.name);
      }
    }
    std::set<std::string> granted;
    for (const CapabilityRule& rule : table.capabilities) {
      if (has_capability(staff, rule.name)) granted.insert(rule.name);
    }
    EXPECT_EQ(granted, expected);
  }
  EXPECT_THROW(has_capability({}, "canFly"), std::logic_error);
}

TEST(Capabilities, TheTillsKeysComeFromTheTable) {
  auto keys = pos_permission_keys();
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), "pos.enabled");
  std::set<std::string_view> once(keys.begin(), keys.end());
  EXPECT_EQ(once.size(), keys.size()) << "each key once";
  for (const CapabilityRule& rule : capability_table().capabilities) {
    for (const std::string& key : rule.keys) {
      EXPECT_TRUE(once.contains(key)) << rule.name << " " << key;
    }
  }
  EXPECT_TRUE(once.contains("pos.behavior.returnToPinAfterAction"));
  // The one text the UI reads is the one compiled in.
  json file = read_rules("capabilities.json");
  EXPECT_EQ(file.at("capabilities").size(), capability_table().capabilities.size());
  EXPECT_EQ(file.at("gate"), capability_table().gate);
}

std::string id_of(const Route& route) {
  return route.method + " " + route.pattern;
}

// A session route that forgets to say what it asks would serve every signed-in till.
TEST(RouteRights, EverySessionRouteDeclaresWhatItAsks) {
  Router router = shop_routes();
  int declared = 0;
  for (const Route* route : router.routes()) {
    SCOPED_TRACE(id_of(*route));
    if (route->rules.auth == Auth::kNone) {
      EXPECT_FALSE(route->rules.rights) << "a route without a session has nobody to check";
      continue;
    }
    EXPECT_TRUE(route->rules.rights) << "declare .rights = needs(...), any_employee() or "
                                        "lock_screen()";
    declared += route->rules.rights ? 1 : 0;
  }
  EXPECT_GT(declared, 0);
}

// What a locked till still reaches: the lock screen, the sign-in steps before the PIN,
// the PIN, signing out, the back office's commands and updates. Nothing that sells,
// changes the catalog, moves money or reads the shop's customers.
TEST(RouteRights, ALockedTillReachesOnlyTheLockScreensRoutes) {
  const std::set<std::string> lock_screen = {
      "GET /api/pos/session",
      "GET /api/pos/session/register-branding",
      "POST /api/pos/auth/pin",
      "POST /api/pos/auth/lock",
      "POST /api/pos/auth/logout",
      "GET /api/pos/accounts",
      "GET /api/settings/system-behavior",
      "GET /api/pos/branches",
      "GET /api/branches",
      "GET /api/pos/branches/{branchId}/registers/free",
      "GET /api/pos/registers",
      "POST /api/pos/registers/{registerId}/claim",
      "POST /api/pos/commands/poll",
      "POST /api/pos/commands/{id}/complete",
      "GET /api/pos/update/manifest",
      "GET /api/pos/update/download/{file}",
  };
  std::set<std::string> serving;
  Router router = shop_routes();
  for (const Route* route : router.routes()) {
    if (route->rules.rights && route->rules.rights->locked) serving.insert(id_of(*route));
  }
  EXPECT_EQ(serving, lock_screen);
}

TEST(RouteRights, TheRouterRefusesRightsItCannotCheck) {
  auto handler = [](Call&) -> Outcome { return Reply(json::object()); };
  struct Case {
    const char* what;
    const char* pattern;
    Rules rules;
  };
  for (const Case& c : {
           Case{"an unknown capability", "/api/x", {.rights = needs({"canFly"})}},
           Case{"a capability on a route without a session",
                "/api/x",
                {.auth = Auth::kNone, .rights = needs({"canSell"})}},
           Case{"a locked till with a capability",
                "/api/x",
                {.rights = Rights{.any_of = {"canSell"}, .locked = true}}},
           Case{"a path place without its placeholder",
                "/api/x/{id}",
                {.rights = needs({"canCloseShift"}, {path_shift("shiftId")})}},
       }) {
    SCOPED_TRACE(c.what);
    Router router;
    EXPECT_THROW(router.post(c.pattern, handler, c.rules), std::invalid_argument);
  }
  Router router;
  EXPECT_NO_THROW(router.post("/api/x/{id}", handler,
                              {.rights = needs({"canCloseShift"}, {path_shift("id")})}));
}

}  // namespace
}  // namespace verbix::backend
