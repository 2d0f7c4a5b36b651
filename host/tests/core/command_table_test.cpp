/*
 * Pins how CommandTable dispatches a call: it looks the name up exactly, runs the body with an
 * ArgReader, and returns a value or an error string. The fixture registers one command twice and
 * one that throws, and counts how often the echo body gets past its argument check.
 */
#include "core/command_table.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace verbix {
namespace {

struct Fixture : ::testing::Test {
  ManagedState state;
  CommandContext ctx{.state = state};
  CommandTable table;
  int body_runs = 0;

  void SetUp() override {
    table.add(
        {"echo", Execution::kInOrder, [this](const ArgReader& a, CommandContext&) -> CommandResult {
           // VERBIX_TRY leaves the body with the error when the argument is bad, so the counter
           // below stays at 0.
           VERBIX_TRY(auto text, a.required<std::string>("text"));
           ++body_runs;
           return json(text);
         }});
    // A second entry under the same name is accepted by the table but must stay hidden behind the
    // first.
    table.add({"echo", Execution::kInOrder, [](const ArgReader&, CommandContext&) -> CommandResult {
                 return json("second entry");
               }});
    table.add({"boom", Execution::kInOrder, [](const ArgReader&, CommandContext&) -> CommandResult {
                 throw std::runtime_error("kaput");
               }});
  }
};

TEST_F(Fixture, FirstExactMatchWins) {
  EXPECT_EQ(table.invoke("echo", {{"text", "hi"}, {"extra", 1}}, ctx).value(), "hi");
}

TEST_F(Fixture, UnknownOrMiscasedNameNeverReachesABody) {
  for (const char* name : {"Echo", "echo ", "nope", ""}) {
    auto r = table.invoke(name, {{"text", "hi"}}, ctx);
    ASSERT_FALSE(r.has_value()) << name;
    EXPECT_EQ(r.error(), unknown_command_error(name));
  }
  EXPECT_EQ(body_runs, 0);
}

TEST_F(Fixture, ArgumentErrorsStopBeforeTheBody) {
  for (const json& args : {json::object(), json{{"text", 1}}, json{{"text", nullptr}}}) {
    auto r = table.invoke("echo", args, ctx);
    ASSERT_FALSE(r.has_value()) << args;
    EXPECT_NE(r.error().find("command echo"), std::string::npos) << r.error();
  }
  EXPECT_EQ(body_runs, 0);
}

TEST_F(Fixture, StrayExceptionBecomesAnErrorString) {
  EXPECT_EQ(table.invoke("boom", json::object(), ctx).error(), "command boom failed: kaput");
}

TEST(CommandContextTest, WindowlessCallerGetsTheShellMessage) {
  // No shell and no caller are set, so there is no window to find.
  ManagedState state;
  CommandContext ctx{.state = state};
  EXPECT_EQ(ctx.caller_window().error(), kNotAWindowError);
}

}  // namespace
}  // namespace verbix
