/*
 * Pins ManagedState, which holds one shared service per type for the commands. A service may be
 * replaced until somebody has fetched it; after that, installing over it throws, because earlier
 * users would hold a different object. Fetching a type that was not installed throws too, and the
 * command table turns that into an error string.
 */
#include "core/managed_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/command_table.h"

namespace verbix {
namespace {

using ::testing::HasSubstr;

struct Printer {
  virtual ~Printer() = default;
  virtual const char* kind() const { return "real"; }
};
struct FakePrinter : Printer {
  const char* kind() const override { return "fake"; }
};

// Catches std::logic_error alone; another exception type escapes and fails the test.
std::string thrown_by(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::logic_error& e) {
    return e.what();
  }
  return "nothing thrown";
}

TEST(ManagedState, ServesWhatWasInstalledAndNothingElse) {
  ManagedState state;
  EXPECT_THAT(thrown_by([&] { state.get<Printer>(); }),
              HasSubstr("verbix::(anonymous namespace)::Printer was never installed"));

  auto fake = std::make_shared<FakePrinter>();
  state.install<Printer>(std::make_shared<Printer>());
  // The service is filed under the type named in the call, so the fake is found when Printer is
  // asked for.
  state.install<Printer>(fake);  // nobody used the first one yet
  EXPECT_EQ(&state.get<Printer>(), fake.get());
  EXPECT_STREQ(state.get<Printer>().kind(), "fake");
}

TEST(ManagedState, InstallingOverAServiceInUseFails) {
  ManagedState state;
  auto& first = state.emplace<Printer>();
  // The result is not needed: this call counts as the use that blocks the later install.
  state.get<Printer>();
  EXPECT_THAT(thrown_by([&] { state.install<Printer>(std::make_shared<FakePrinter>()); }),
              HasSubstr("Printer is installed after commands already used the earlier one"));
  // The refused install must leave the earlier service in place.
  EXPECT_EQ(&state.get<Printer>(), &first);
  EXPECT_STREQ(state.get<Printer>().kind(), "real");
}

TEST(ManagedState, ACommandAskingForAMissingServiceFailsLoudly) {
  ManagedState state;
  CommandContext ctx{.state = state};
  CommandTable table;
  table.add(
      {"print", Execution::kInOrder, [](const ArgReader&, CommandContext& c) -> CommandResult {
         return json(c.state.get<Printer>().kind());
       }});
  auto r = table.invoke("print", json::object(), ctx);
  ASSERT_FALSE(r.has_value());
  EXPECT_THAT(r.error(), HasSubstr("command print failed: managed state:"));
  EXPECT_THAT(r.error(), HasSubstr("Printer was never installed"));
}

}  // namespace
}  // namespace verbix
