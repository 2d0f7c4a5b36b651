// Who needs an administrator's approval for what, and what the till is told.
#include "platform/permissions.h"

#include <gtest/gtest.h>

namespace verbix::backend {
namespace {

// The approval list defaults to empty, so a case that leaves it out rests on the map and the role
// alone. The account belongs to branches 2 and 5, and the branch checks further down count on
// these two numbers.
store::StaffRow staff(std::string role, json permissions, json approval_list = json::array()) {
  return {.role = std::move(role),
          .permissions = std::move(permissions),
          .admin_approval_permissions = std::move(approval_list),
          .branch_ids = {2, 5}};
}

TEST(Permissions, ApprovalComesFromTheMapAndTheAccountsList) {
  struct Case {
    const char* what;
    store::StaffRow person;
    std::vector<std::string> needs;
  };
  // The refund is asked for twice, yet no expected list holds it twice. Expected results follow
  // the order asked: the "both" case lists the shift first on the account, but the refund comes
  // first in the answer.
  const std::vector<std::string> asked = {"pos.sales.refund", "pos.shift.close", "pos.sales.refund",
                                          "pos.sales.sell"};
  for (const Case& c : {
           // Of the three map entries only the boolean true counts. The text "true" and the
           // boolean false both leave their action free of approval.
           Case{"map keys exactly true",
                staff("cashier", {{"approval.pos.sales.refund", true},
                                  {"approval.pos.shift.close", "true"},
                                  {"approval.pos.sales.sell", false}}),
                {"pos.sales.refund"}},
           Case{"the account's list",
                staff("cashier", json::object(), {"pos.shift.close"}),
                {"pos.shift.close"}},
           Case{"both, each once",
                staff("admin", {{"approval.pos.sales.refund", true}},
                      {"pos.shift.close", "pos.sales.refund"}),
                {"pos.sales.refund", "pos.shift.close"}},
           Case{"an owner never",
                staff("owner", {{"approval.pos.sales.refund", true}}, {"pos.shift.close"}),
                {}},
           Case{"a map that is not an object", staff("cashier", json::array()), {}},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(needing_approval(c.person, asked), c.needs);
  }
}

TEST(Permissions, TheTillSeesTheApprovalListAsMapKeys) {
  // One key comes from the map and one from the account's list, which gains the "approval." prefix
  // on the way out.
  json wire = wire_permissions(staff("cashier",
                                     {{"pos.enabled", true}, {"approval.pos.sales.refund", true}},
                                     {"pos.shift.close"}));
  EXPECT_EQ(wire, (json{{"pos.enabled", true},
                        {"approval.pos.sales.refund", true},
                        {"approval.pos.shift.close", true}}));
  // The wire map goes back in as the permissions of an account with an empty approval list. Both
  // names must come out with the prefix removed, so the map form loses nothing.
  EXPECT_EQ(approval_permissions(staff("cashier", wire)),
            (std::vector<std::string>{"pos.sales.refund", "pos.shift.close"}));
}

TEST(Permissions, OwnersHaveEveryRightAndBranch) {
  // The owner's map is empty and branch 99 is not in the list, so each right granted below can
  // come from the role alone.
  store::StaffRow owner = staff("owner", json::object());
  store::StaffRow cashier = staff("cashier", {{"pos.enabled", true}, {"pos.sales.sell", 1}});
  EXPECT_TRUE(may_use_pos(owner));
  EXPECT_TRUE(has_permission(owner, "pos.sales.refund"));
  EXPECT_TRUE(has_branch_access(owner, 99));
  EXPECT_TRUE(may_use_pos(cashier));
  EXPECT_FALSE(has_permission(cashier, "pos.sales.sell"));  // 1 is not true
  EXPECT_TRUE(has_branch_access(cashier, 5));
  EXPECT_FALSE(has_branch_access(cashier, 3));
  EXPECT_TRUE(is_approver(staff("org_admin", json::object())));
  EXPECT_FALSE(is_approver(staff("manager", json::object())));
}

}  // namespace
}  // namespace verbix::backend
