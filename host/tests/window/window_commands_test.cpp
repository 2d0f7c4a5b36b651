/*
 * Exercises the window commands against a fake shell, so results, recorded window calls and
 * emitted events can be checked without a real window. Most tests go through the command table
 * with "main" as caller, while the close hook is called directly. Both routes consult the same
 * close permission in the shared state.
 */
#include <gtest/gtest.h>

#include "core/window/commands.h"
#include "support/fake_shell.h"

namespace verbix {
namespace {

using test::FakeShell;

// Member order matters: main is created from shell, and ctx is built from state and shell, so both
// must be declared after what they use.
struct WindowCommands : ::testing::Test {
  CommandTable table;
  ManagedState state;
  FakeShell shell;
  std::shared_ptr<test::FakeWindow> main = shell.add_window("main");
  CommandContext ctx{.state = state, .shell = &shell, .caller = "main"};

  void SetUp() override { window::register_commands(table); }
  // Unwraps the invoke result, so a refusal such as ok=false comes back as ordinary JSON; tests
  // expecting an invoke error call the table directly.
  json call(std::string_view name, const json& args = json::object()) {
    return table.invoke(name, args, ctx).value();
  }
};

TEST_F(WindowCommands, ToggleGoesWindowedThenFullscreenInOrder) {
  json first = call("window_toggle_display_mode");
  EXPECT_EQ(
      first,
      (json{{"ok", true}, {"mode", "windowed"}, {"fullscreen", false}, {"maximized", false}}));
  EXPECT_EQ(main->calls,
            (std::vector<std::string>{"fullscreen:off", "decorations:on", "unmaximize"}));
  // Drops the first toggle's three calls so the next comparison sees only the second toggle.
  main->calls.clear();
  EXPECT_EQ(call("window_toggle_display_mode")["mode"], "fullscreen");
  EXPECT_EQ(main->calls, (std::vector<std::string>{"decorations:off", "fullscreen:on"}));
}

TEST_F(WindowCommands, CloseRefusedWithoutPermissionAndNoEvent) {
  EXPECT_EQ(call("window_set_close_permission", {{"allowed", false}}),
            (json{{"ok", true}, {"allowed", false}}));
  EXPECT_EQ(call("window_close"), (json{{"ok", false}, {"reason", "forbidden"}}));
  EXPECT_FALSE(main->closed);
  // A refused close command reports through its return value alone, unlike the close hook, which
  // emits an event.
  EXPECT_TRUE(shell.events.empty());

  call("window_set_close_permission", {{"allowed", true}});
  EXPECT_EQ(call("window_close"), (json{{"ok", true}}));
  EXPECT_TRUE(main->closed);
}

TEST_F(WindowCommands, CloseHookVetoesAndTellsPagesEachTime) {
  state.close_permission = false;
  EXPECT_FALSE(window::allow_close_request(state, shell));
  EXPECT_FALSE(window::allow_close_request(state, shell));
  // ASSERT stops the test here if the count is wrong, before events[0] is indexed.
  ASSERT_EQ(shell.events.size(), 2u);
  EXPECT_EQ(shell.events[0].event, "window:close-denied");
  EXPECT_TRUE(shell.events[0].payload.is_null());
  state.close_permission = true;
  EXPECT_TRUE(window::allow_close_request(state, shell));
  // Still two: an allowed close adds no event.
  EXPECT_EQ(shell.events.size(), 2u);
}

TEST_F(WindowCommands, MarkReadyShowsThenFocusesEveryTime) {
  EXPECT_EQ(call("window_mark_ready"), (json{{"ok", true}}));
  EXPECT_EQ(call("window_mark_ready"), (json{{"ok", true}}));
  EXPECT_TRUE(main->visible);
  EXPECT_EQ(main->calls, (std::vector<std::string>{"show", "focus", "show", "focus"}));
}

TEST_F(WindowCommands, WindowCommandsNeedAWindowCaller) {
  // An empty caller stands for a request that comes from no window.
  ctx.caller.clear();
  for (const char* name :
       {"window_minimize", "window_maximize", "window_restore", "window_get_display_mode",
        "window_toggle_display_mode", "window_close", "window_mark_ready"}) {
    EXPECT_EQ(table.invoke(name, json::object(), ctx).error(), kNotAWindowError) << name;
  }
  // The permission is process state, not a window's.
  EXPECT_TRUE(table.invoke("window_set_close_permission", {{"allowed", true}}, ctx).has_value());
}

}  // namespace
}  // namespace verbix
