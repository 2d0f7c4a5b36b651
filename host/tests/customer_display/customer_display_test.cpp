/*
 * Pins the commands that drive the customer-facing second screen. Monitors reported by the shell
 * become records with a stable id, choose_target picks one of them, and open creates or moves the
 * window there. Status closes a window that is no longer on its target, and publish stores the
 * latest snapshot and sends it to an open display. The command tests share a fixture with a fake
 * shell, whose windows record their calls, so both the answers and the order of window operations
 * can be checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/customer_display/commands.h"
#include "core/customer_display/display_state.h"
#include "core/customer_display/monitors.h"
#include "support/fake_shell.h"

namespace verbix {
namespace {

using customer_display::OpenInput;
using test::FakeShell;

MonitorInfo screen(std::string name, int x, unsigned w, unsigned h, bool primary,
                   double scale = 1.0) {
  return {.name = std::move(name),
          .x = x,
          .y = 0,
          .width = w,
          .height = h,
          .scale_factor = scale,
          .primary = primary};
}

const MonitorInfo kPrimary = screen("DP-1", 0, 1920, 1080, true);
// Starts where the primary monitor ends, at x = 1920. The scale of 1.25 makes physical and logical
// sizes differ, so mixing them up shows in the tests.
const MonitorInfo kSecond = screen("HDMI-1", 1920, 1280, 800, false, 1.25);
// Has no name, to exercise the fallback name, and starts at 1920 + 1280 = 3200.
const MonitorInfo kThird = screen("", 3200, 1024, 768, false);

TEST(DisplayMonitors, RecordsCarryIdNameAndPrimaryByIdInShellOrder) {
  // The shell's primary flag marks one monitor; any monitor with the same id is primary too.
  MonitorInfo twin = kPrimary;
  // Name, position and size stay equal to kPrimary, so both get the same id and the twin must
  // still come out as primary.
  twin.primary = false;
  auto list = customer_display::display_monitors({kSecond, kPrimary, kThird, twin});
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].id, "HDMI-1|1920:0|1280x800");
  EXPECT_FALSE(list[0].primary);
  EXPECT_TRUE(list[1].primary);
  // The fallback name goes into the id as well, so a nameless monitor can be chosen by id.
  EXPECT_EQ(list[2].id, "Display|3200:0|1024x768");
  EXPECT_EQ(list[2].name, "Display");
  EXPECT_TRUE(list[3].primary);

  // A monitor to the left of or above the origin has negative coordinates, and the id keeps their
  // signs.
  MonitorInfo left = screen("X", -1280, 1280, 1024, false);
  left.y = -24;
  EXPECT_EQ(customer_display::monitor_id(left), "X|-1280:-24|1280x1024");

  // No monitor reported as primary: none is.
  for (const auto& m : customer_display::display_monitors({kSecond, kThird}))
    EXPECT_FALSE(m.primary);
}

TEST(DisplayMonitors, JsonKeepsFieldOrderAndNullsANonFiniteScale) {
  auto m = customer_display::display_monitors({kSecond})[0];
  // Comparing the dumped text makes the order of the fields part of the check.
  EXPECT_EQ(customer_display::to_json(m).dump(),
            R"({"id":"HDMI-1|1920:0|1280x800","name":"HDMI-1","width":1280,"height":800,)"
            R"("x":1920,"y":0,"scaleFactor":1.25,"primary":false})");
  // JSON has no NaN, so the field has to become null.
  m.scale_factor = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(customer_display::to_json(m)["scaleFactor"].is_null());
}

TEST(DisplayMonitors, TargetChoice) {
  auto list = customer_display::display_monitors({kPrimary, kSecond, kThird});
  struct Case {
    const char* what;
    OpenInput input;
    const char* expected;  // id, or null for no target
  };
  // A matching id is taken first, even for the primary monitor. Otherwise the first non-primary
  // one is taken, unless auto-select is off, which leaves no target.
  const Case cases[] = {
      {"no id picks the first non-primary", {}, "HDMI-1|1920:0|1280x800"},
      {"id wins over auto-select",
       {.monitor_id = "Display|3200:0|1024x768"},
       "Display|3200:0|1024x768"},
      {"primary by id is still chosen", {.monitor_id = "DP-1|0:0|1920x1080"}, "DP-1|0:0|1920x1080"},
      {"unplugged id falls back", {.monitor_id = "gone|0:0|1x1"}, "HDMI-1|1920:0|1280x800"},
      {"unplugged id without auto-select",
       {.monitor_id = "gone|0:0|1x1", .auto_select_secondary = false},
       nullptr},
      {"no id without auto-select", {.auto_select_secondary = false}, nullptr},
  };
  for (const auto& c : cases) {
    // The pointer leads into list, so list must outlive it.
    const auto* got = customer_display::choose_target(list, c.input);
    if (c.expected == nullptr) {
      EXPECT_EQ(got, nullptr) << c.what;
    } else {
      ASSERT_NE(got, nullptr) << c.what;
      EXPECT_EQ(got->id, c.expected) << c.what;
    }
  }
  auto only_primary = customer_display::display_monitors({kPrimary});
  EXPECT_EQ(customer_display::choose_target(only_primary, {}), nullptr);
}

class FailingMonitorsShell : public FakeShell {
 public:
  // Replaces just the monitor query, so the rest of the fake shell works as usual.
  std::expected<std::vector<MonitorInfo>, std::string> monitors() override {
    return std::unexpected(std::string("no display connection"));
  }
};

struct CustomerDisplayCommands : ::testing::Test {
  CommandTable table;
  ManagedState state;
  FakeShell shell;
  // Initialised from shell, and ctx takes the address of shell, so these members must stay
  // declared after it.
  std::shared_ptr<test::FakeWindow> main = shell.add_window("main");
  CommandContext ctx{.state = state, .shell = &shell, .caller = "main"};

  void SetUp() override {
    customer_display::register_commands(table);
    // The commands fetch this state from ManagedState, which throws for a type that was not
    // installed.
    state.emplace<customer_display::CustomerDisplayState>();
  }
  json call(std::string_view name, const json& args = json::object()) {
    auto r = table.invoke(name, args, ctx);
    // An ASSERT cannot be used in a function that returns a value, so a failed call is recorded
    // and the test goes on with null.
    EXPECT_TRUE(r.has_value()) << name << ": " << (r ? "" : r.error());
    return r.value_or(json());
  }
  json open(json input = json::object()) {
    return call("customer_display_open", {{"input", input}});
  }
  json status(json input = json::object()) {
    return call("customer_display_status", {{"input", input}});
  }
  // Looks the window up afresh on each call: after a reopen this is the new window, and until then
  // it is the closed one, whose flag can still be read.
  std::shared_ptr<test::FakeWindow> display() { return shell.window("customer-display"); }
};

TEST_F(CustomerDisplayCommands, RegisteredInContractOrder) {
  std::vector<std::string> names;
  // The table keeps the order of registration, so this checks the order as well as the names.
  for (const auto& c : table.commands()) {
    names.push_back(c.name);
    EXPECT_FALSE(c.async()) << c.name;
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"customer_display_monitors", "customer_display_status",
                                      "customer_display_open", "customer_display_close",
                                      "customer_display_publish", "customer_display_get_state"}));
}

TEST_F(CustomerDisplayCommands, MonitorsListsRecordsAndPassesShellFailures) {
  shell.monitor_list = {kPrimary, kSecond};
  json list = call("customer_display_monitors");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], "DP-1|0:0|1920x1080");
  EXPECT_EQ(list[0]["primary"], true);
  EXPECT_EQ(list[1]["primary"], false);

  FailingMonitorsShell broken;
  // The context holds a plain pointer, so swapping it redirects the following calls to the broken
  // shell.
  ctx.shell = &broken;
  for (const char* name :
       {"customer_display_monitors", "customer_display_open", "customer_display_status"}) {
    auto r = table.invoke(name, {{"input", json::object()}}, ctx);
    ASSERT_FALSE(r.has_value()) << name;
    EXPECT_EQ(r.error(), "no display connection") << name;
  }
}

TEST_F(CustomerDisplayCommands, OneMonitorRefusesWithoutTouchingWindows) {
  shell.monitor_list = {kPrimary};
  // The sole monitor is the primary one, which auto-select skips, so nothing is found.
  EXPECT_EQ(open(), (json{{"ok", false}, {"reason", "monitor-not-found"}}));
  EXPECT_EQ(open({{"monitorId", ""}}), (json{{"ok", false}, {"reason", "monitor-not-found"}}));
  // Here the id does match, so choose_target returns the primary monitor and open itself refuses
  // it, with a different reason.
  EXPECT_EQ(open({{"monitorId", "DP-1|0:0|1920x1080"}}),
            (json{{"ok", false}, {"reason", "primary-monitor"}}));
  // Two monitors, the primary chosen by id: refused as well.
  shell.monitor_list = {kPrimary, kSecond};
  EXPECT_EQ(open({{"monitorId", "DP-1|0:0|1920x1080"}}),
            (json{{"ok", false}, {"reason", "primary-monitor"}}));
  // A free second monitor exists, but with auto-select off an unknown id must not fall back to it.
  EXPECT_EQ(open({{"monitorId", "gone|0:0|1x1"}, {"autoSelectSecondary", false}}),
            (json{{"ok", false}, {"reason", "monitor-not-found"}}));
  // A refusal has to come before any window is created, moved or focused.
  EXPECT_TRUE(shell.created.empty());
  EXPECT_TRUE(main->calls.empty());
}

TEST_F(CustomerDisplayCommands, OpenCreatesFullscreenWindowOnFallbackMonitorAndRefocusesCaller) {
  shell.monitor_list = {kPrimary, kSecond};
  // The id belongs to no connected monitor, and a null autoSelectSecondary counts as absent, so
  // the default of falling back applies.
  json r = open({{"monitorId", "unplugged|5000:0|800x600"}, {"autoSelectSecondary", nullptr}});
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["monitor"],
            customer_display::to_json(customer_display::display_monitors({kPrimary, kSecond})[1]));
  ASSERT_EQ(shell.created.size(), 1u);
  const WindowSpec& spec = shell.created[0];
  EXPECT_EQ(spec.label, "customer-display");
  EXPECT_EQ(spec.page, "index.html?customer-display=1");
  EXPECT_EQ(spec.title, "VERBIX — экран клиента");
  EXPECT_DOUBLE_EQ(spec.width, 1024);  // 1280 / 1.25 logical
  EXPECT_DOUBLE_EQ(spec.height, 640);
  // The position stays in the shell's coordinates and is not divided by the scale, unlike the
  // size.
  EXPECT_EQ(spec.x, 1920);
  EXPECT_EQ(spec.y, 0);
  // The window turns fullscreen before it is shown, and the focus then returns to the calling
  // window so the operator can keep typing there.
  EXPECT_EQ(display()->calls, (std::vector<std::string>{"fullscreen:on", "show"}));
  EXPECT_EQ(main->calls, (std::vector<std::string>{"focus"}));
}

TEST_F(CustomerDisplayCommands, UnknownScaleOpensAtPhysicalSizeAndReportsNull) {
  // Dividing by either value gives no usable size, so the physical size is taken as it is.
  for (double scale : {std::numeric_limits<double>::quiet_NaN(), 0.0}) {
    shell.created.clear();
    // Without removing the window, the second round would reposition it and create nothing.
    shell.windows.erase("customer-display");
    shell.monitor_list = {kPrimary, screen("HDMI-2", 1920, 1600, 900, false, scale)};
    json r = open();
    ASSERT_EQ(shell.created.size(), 1u) << scale;
    EXPECT_DOUBLE_EQ(shell.created[0].width, 1600) << scale;
    EXPECT_DOUBLE_EQ(shell.created[0].height, 900) << scale;
    // Zero is a finite number, so the null is expected for NaN alone.
    if (std::isnan(scale)) {
      EXPECT_TRUE(r["monitor"]["scaleFactor"].is_null());
    }
  }
}

TEST_F(CustomerDisplayCommands, SecondOpenRepositionsTheSameWindowInPhysicalPixels) {
  shell.monitor_list = {kPrimary, kSecond, kThird};
  open();
  auto first = display();
  // Drops the calls of the first open, so the list below shows what repositioning does.
  first->calls.clear();
  json r = open({{"monitorId", "Display|3200:0|1024x768"}});
  EXPECT_EQ(r["monitor"]["id"], "Display|3200:0|1024x768");
  EXPECT_EQ(shell.created.size(), 1u);
  EXPECT_EQ(display(), first);
  // The order matters: fullscreen is left first, because a fullscreen window need not follow a
  // move or resize, and is entered again on the new monitor.
  EXPECT_EQ(first->calls, (std::vector<std::string>{"fullscreen:off", "position", "size",
                                                    "fullscreen:on", "show"}));
  EXPECT_EQ(first->x, 3200);
  EXPECT_EQ(first->width, 1024u);
  EXPECT_EQ(first->height, 768u);
  EXPECT_TRUE(first->fullscreen);
}

TEST_F(CustomerDisplayCommands, TestModeReplacesAnOpenWindowWithTheTestPage) {
  shell.monitor_list = {kPrimary, kSecond};
  open();
  // Holding the shared pointer keeps the old window alive, so its closed flag can be read after
  // the replacement.
  auto old = display();
  open({{"testMode", true}});
  EXPECT_TRUE(old->closed);
  // The test page has a different address, so the window is built anew and not just moved.
  ASSERT_EQ(shell.created.size(), 2u);
  EXPECT_EQ(shell.created[1].page, "index.html?customer-display=test");
  EXPECT_NE(display(), old);
}

TEST_F(CustomerDisplayCommands, OpenReportsWindowCreationFailure) {
  shell.monitor_list = {kPrimary, kSecond};
  shell.create_error = "webview could not be created";
  auto r = table.invoke("customer_display_open", {{"input", json::object()}}, ctx);
  // A window that cannot be created is a command error, unlike a missing monitor, which is a
  // normal answer with ok set to false.
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "webview could not be created");
}

TEST_F(CustomerDisplayCommands, StatusFollowsTheWindowAndClosesItWhenMisplaced) {
  shell.monitor_list = {kPrimary, kSecond};
  // monitorAvailable tells whether a target exists, whether or not a window is open on it.
  EXPECT_EQ(status(), (json{{"open", false}, {"monitorAvailable", true}}));
  open();
  // The fake is told which monitor it is on, and status compares that with the target.
  display()->monitor = kSecond;
  EXPECT_EQ(status(), (json{{"open", true}, {"monitorAvailable", true}}));

  // Dragged to the primary monitor: closed, and the next open puts it back.
  display()->monitor = kPrimary;
  // Status is not a plain query: it closes a misplaced window and then reports it as not open.
  EXPECT_EQ(status(), (json{{"open", false}, {"monitorAvailable", true}}));
  EXPECT_TRUE(display()->closed);
  EXPECT_EQ(open()["ok"], true);
  // The closed window is not reused, so the second open creates another one.
  EXPECT_EQ(shell.created.size(), 2u);

  // Where the window is cannot be told: treated as misplaced.
  display()->monitor.reset();
  EXPECT_EQ(status(), (json{{"open", false}, {"monitorAvailable", true}}));
  EXPECT_TRUE(display()->closed);

  // The second monitor was unplugged: no target, the window goes.
  open();
  // With just the primary monitor left there is no target, so monitorAvailable turns false as
  // well.
  shell.monitor_list = {kPrimary};
  EXPECT_EQ(status(), (json{{"open", false}, {"monitorAvailable", false}}));
  EXPECT_TRUE(display()->closed);
}

TEST_F(CustomerDisplayCommands, CloseIsIdempotent) {
  shell.monitor_list = {kPrimary, kSecond};
  // No window exists yet, and closing is still a success.
  EXPECT_EQ(call("customer_display_close"), (json{{"ok", true}}));
  open();
  EXPECT_EQ(call("customer_display_close"), (json{{"ok", true}}));
  EXPECT_TRUE(display()->closed);
  EXPECT_FALSE(main->closed);
}

TEST_F(CustomerDisplayCommands, PublishBeforeOpenIsKeptAndLaterSentOnlyToTheDisplay) {
  EXPECT_TRUE(call("customer_display_get_state").is_null());
  json first = {{"revision", 1}, {"mode", "cart"}, {"lines", json::array()}};
  EXPECT_EQ(call("customer_display_publish", {{"snapshot", first}}), (json{{"ok", true}}));
  // There is no display to send to yet, so the snapshot is stored without an event.
  EXPECT_TRUE(shell.events.empty());

  shell.monitor_list = {kPrimary, kSecond};
  open();
  // A display that opens late gets the stored snapshot by asking for it.
  EXPECT_EQ(call("customer_display_get_state"), first);

  json second = {{"revision", 2}, {"mode", "idle"}};
  call("customer_display_publish", {{"snapshot", second}});
  // The count of one also shows that opening the window sent no event of its own.
  ASSERT_EQ(shell.events.size(), 1u);
  // The event is addressed to the display's label, so the main window does not receive it.
  EXPECT_EQ(shell.events[0].target, "customer-display");
  EXPECT_EQ(shell.events[0].event, "customer-display:state");
  EXPECT_EQ(shell.events[0].payload, second);
  EXPECT_EQ(call("customer_display_get_state"), second);

  // null is a snapshot like any other; a missing key is not.
  call("customer_display_publish", {{"snapshot", nullptr}});
  EXPECT_TRUE(call("customer_display_get_state").is_null());
  EXPECT_FALSE(table.invoke("customer_display_publish", json::object(), ctx).has_value());
}

TEST_F(CustomerDisplayCommands, HeadlessKeepsTheSnapshotButHasNoMonitors) {
  // Without a shell there is neither a monitor list nor a window, but the snapshot lives in
  // ManagedState and keeps working.
  ctx.shell = nullptr;
  ctx.caller.clear();
  for (const char* name :
       {"customer_display_monitors", "customer_display_open", "customer_display_status"}) {
    auto r = table.invoke(name, {{"input", json::object()}}, ctx);
    ASSERT_FALSE(r.has_value()) << name;
    EXPECT_EQ(r.error(), customer_display::kNoShellError) << name;
  }
  // There is nothing to close, so this succeeds just as it does with a shell and no window.
  EXPECT_EQ(call("customer_display_close"), (json{{"ok", true}}));
  call("customer_display_publish", {{"snapshot", {{"revision", 7}}}});
  EXPECT_EQ(call("customer_display_get_state"), (json{{"revision", 7}}));
}

TEST_F(CustomerDisplayCommands, InputRecordIsRequiredAndTyped) {
  shell.monitor_list = {kPrimary, kSecond};
  // The input key itself is required, even though every field inside it may be left out.
  EXPECT_FALSE(table.invoke("customer_display_open", json::object(), ctx).has_value());
  auto bad =
      table.invoke("customer_display_status", {{"input", {{"autoSelectSecondary", "yes"}}}}, ctx);
  ASSERT_FALSE(bad.has_value());
  // The error names the full path of the bad field, so the caller can find it inside the record.
  EXPECT_NE(bad.error().find("input.autoSelectSecondary"), std::string::npos) << bad.error();
  EXPECT_TRUE(shell.created.empty());
}

}  // namespace
}  // namespace verbix
