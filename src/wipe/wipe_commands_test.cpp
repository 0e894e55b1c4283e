/*
 * Drives the two wipe commands by name through a real registry and checks the state they leave in
 * a fake window. Jobs posted for the main loop are collected in a list and run only when a test
 * asks, which lets it look at the window between a command's return and its level change. Most
 * expectations are about the resulting window rather than the list of requests, so the order of
 * requests may change where the result does not. The numbers assume the fake's default monitor,
 * 3840 x 2160 at scale 2.
 */
#include "velka/wipe_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "velka/saved_geometry.h"
#include "velka/testing/fake_command_host.h"
#include "velka/testing/fake_wipe_window.h"

namespace velka {

// Readable sizes and places in failure messages.
void PrintTo(const PhysicalSize& size, std::ostream* out) { *out << size.width << " x " << size.height; }
// GoogleTest finds PrintTo by the namespace of its argument, so both overloads must stay in the
// namespace of the types, outside the unnamed one below.
void PrintTo(const PhysicalPoint& point, std::ostream* out) { *out << "(" << point.x << ", " << point.y << ")"; }

namespace {

using Requests = std::vector<std::string>;

class WipeCommandsTest : public ::testing::Test {
 protected:
  testing::FakeWipeWindow window;
  testing::FakeCommandHost host;
  std::shared_ptr<SavedGeometry> saved = std::make_shared<SavedGeometry>();
  std::vector<std::function<void()>> queued;
  // The first callback fails the test if a command goes to the worker pool; the second runs its
  // job on the spot, so the reply is there when invoke() returns, as call() expects. Declared
  // after `window` and so destroyed before it, since the handlers keep a reference to the window.
  CommandRegistry registry{[](auto) { FAIL() << "wipe commands never use the worker pool"; }, [](auto job) { job(); }};

  void SetUp() override {
    host.window = true;
    host.app_state.manage(saved);
    // Registering creates the shared wipe state, so each test starts as if wipe mode had never
    // been entered or left.
    register_wipe_commands(registry, window, [this](std::function<void()> job) { queued.push_back(std::move(job)); });
  }

  CommandOutcome call(const std::string& name, bool enabled) {
    std::vector<CommandOutcome> replies;
    registry.invoke(name, {{"enabled", enabled}}, host, [&](CommandOutcome o) { replies.push_back(std::move(o)); });
    EXPECT_EQ(replies.size(), 1u);
    return replies.at(0);
  }

  // Runs what the commands queued on the main loop, in order.
  void run_queued() {
    // The list is emptied before the jobs run, so a job that queued another would not disturb this
    // loop; the new one would wait for the next call.
    auto jobs = std::exchange(queued, {});
    for (auto& job : jobs) job();
  }

  Requests take_requests() { return std::exchange(window.requests, {}); }
};

// The user's normal window in the fake: 960 × 600 points at scale 2.
constexpr PhysicalSize kUserSize{1920, 1200};
// Both constants repeat the fake's starting size and position and must change together with them.
constexpr PhysicalPoint kUserPlace{100, 80};

// How far each edge of the window lies from the same edge of its monitor.
struct Gaps {
  std::int64_t left, right, top, bottom;
};

// Needs a monitor to be set. For the panel, placed at (3152, 1440) with size 640 x 528, the right
// gap is 3840 - 3792 = 48 and the bottom gap 2160 - 1968 = 192.
Gaps gaps_to_monitor(const testing::FakeWipeWindow& window) {
  const auto& monitor = *window.monitor;
  const std::int64_t x = window.position.x;
  const std::int64_t y = window.position.y;
  return {x - monitor.x, monitor.x + monitor.width - (x + window.size.width), y - monitor.y,
          monitor.y + monitor.height - (y + window.size.height)};
}

// The panel as it is shown: small, in the bottom-right corner of its monitor,
// borderless, above other windows, on every desktop and not in the taskbar.
void expect_panel(const testing::FakeWipeWindow& window) {
  EXPECT_EQ(window.size, (PhysicalSize{640, 528})) << "320 × 264 points at scale 2";
  const auto gaps = gaps_to_monitor(window);
  EXPECT_GT(gaps.right, 0);
  EXPECT_LT(gaps.right, std::int64_t{window.size.width}) << "near the right edge";
  EXPECT_GT(gaps.bottom, 0);
  EXPECT_LT(gaps.bottom, std::int64_t{window.size.height}) << "near the bottom edge";
  EXPECT_FALSE(window.decorated);
  EXPECT_FALSE(window.resizable);
  EXPECT_TRUE(window.on_top);
  EXPECT_EQ(window.native_behavior, kOnAllDesktopsBit | kSkipTaskbarBit | kSkipPagerBit);
  EXPECT_TRUE(window.focused);
}

// A normal window again: framed, resizable, at the normal level's minimum,
// not kept above others, on one desktop and in the taskbar.
void expect_normal(const testing::FakeWipeWindow& window) {
  EXPECT_TRUE(window.decorated);
  EXPECT_TRUE(window.resizable);
  EXPECT_FALSE(window.on_top);
  EXPECT_EQ(window.native_behavior, 0u);
  EXPECT_EQ(window.min_size, (LogicalSize{640, 480}));
  EXPECT_TRUE(window.focused);
}

TEST_F(WipeCommandsTest, EnteringMakesThePanelAndRaisesItAfterReturning) {
  ASSERT_TRUE(call("set_wipe_mode", true).ok);
  expect_panel(window);
  EXPECT_EQ(window.native_level, kNormalLevel) << "raised only after the command returned";

  ::testing::internal::CaptureStderr();
  run_queued();
  EXPECT_EQ(window.native_level, kWipeLevel);
  // Behaviour 7 is all three bits, 1 + 2 + 4, set by the command itself before the job logs them.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[wipe] overlay enabled=true level=1000 behavior=WindowBehavior(7)\n");
}

TEST_F(WipeCommandsTest, LeavingPutsTheWindowBackWhereTheUserHadItAndLowersIt) {
  ASSERT_TRUE(call("set_wipe_mode", true).ok);
  run_queued();
  window.position = {2000, 1000};  // the user dragged the panel
  // Cleared so that the focus check in expect_normal() proves that leaving focuses the window
  // again.
  window.focused = false;

  ASSERT_TRUE(call("set_wipe_mode", false).ok);
  expect_normal(window);
  EXPECT_EQ(window.size, kUserSize);
  EXPECT_EQ(window.position, kUserPlace);
  EXPECT_FALSE(saved->take().has_value());
  ::testing::internal::CaptureStderr();
  run_queued();
  EXPECT_EQ(window.native_level, kNormalLevel);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[wipe] overlay enabled=false level=0 behavior=WindowBehavior(0)\n");
}

// The first leave goes ahead even though nothing was entered. The window starts at (100, 80) and
// must end at (960, 480), which makes the left and right gaps 960 each and the top and bottom gaps
// 480 each.
TEST_F(WipeCommandsTest, LeavingWithNothingSavedCentresTheStartUpSize) {
  ASSERT_TRUE(call("set_wipe_mode", false).ok);
  expect_normal(window);
  EXPECT_EQ(window.size, (PhysicalSize{1920, 1200})) << "960 × 600 points at scale 2";
  const auto gaps = gaps_to_monitor(window);
  EXPECT_EQ(gaps.left, gaps.right);
  EXPECT_EQ(gaps.top, gaps.bottom);
}

TEST_F(WipeCommandsTest, ASecondLeaveChangesNothing) {
  // As from a double or held Escape: the first leave restored the place.
  ASSERT_TRUE(call("set_wipe_mode", true).ok);
  ASSERT_TRUE(call("set_wipe_mode", false).ok);
  run_queued();
  // Drops the requests of the first enter and leave, so that the list below can show only what the
  // second leave does.
  take_requests();

  ASSERT_TRUE(call("set_wipe_mode", false).ok);
  EXPECT_EQ(take_requests(), Requests{});
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(window.position, kUserPlace);
  EXPECT_EQ(window.size, kUserSize);
}

// A save on the second enter would store the panel's 640 x 528 at (3152, 1440), and leaving would
// then return to the panel's corner.
TEST_F(WipeCommandsTest, EnteringTwiceStillLeavesToTheUsersWindow) {
  ASSERT_TRUE(call("set_wipe_mode", true).ok);
  ASSERT_TRUE(call("set_wipe_mode", true).ok);
  expect_panel(window);
  ASSERT_TRUE(call("set_wipe_mode", false).ok);
  EXPECT_EQ(window.size, kUserSize);
  EXPECT_EQ(window.position, kUserPlace);
}

TEST_F(WipeCommandsTest, AFailedRequestEndsTheCommandKeepingWhatWasDone) {
  // This request comes after the geometry is saved and wipe mode is marked as entered, but before
  // the resize and before anything is queued.
  window.fail_on = "set_decorated";
  const auto outcome = call("set_wipe_mode", true);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "set_decorated failed");
  EXPECT_TRUE(window.decorated);
  EXPECT_EQ(window.size, kUserSize) << "stopped before the resize";
  EXPECT_TRUE(queued.empty());
  // The geometry saved before the failure still takes the window home.
  window.fail_on.clear();
  ASSERT_TRUE(call("set_wipe_mode", false).ok);
  EXPECT_EQ(window.position, kUserPlace);
  run_queued();

  window.fail_on = "require_native_window";
  EXPECT_EQ(call("set_wipe_menu_mode", true).error, "require_native_window failed");
  EXPECT_TRUE(queued.empty());

  // The leave above ended wipe mode, so this enter reads the geometry afresh; it fails on the
  // first read and stores nothing.
  window.fail_on = "inner_size";
  EXPECT_FALSE(call("set_wipe_mode", true).ok);
  EXPECT_FALSE(saved->take().has_value());
}

// Entering reads size and position and then fails to store them; leaving fails on taking the
// geometry, before its first request. That accounts for exactly two recorded requests over both
// calls.
TEST_F(WipeCommandsTest, APoisonedLockFailsBothDirectionsBeforeAnyRequest) {
  EXPECT_THROW(saved->with_value([](auto&) -> int { throw std::runtime_error("holder failed"); }), std::runtime_error);
  for (bool enabled : {true, false}) {
    const auto outcome = call("set_wipe_mode", enabled);
    EXPECT_EQ(outcome.error, "poisoned lock: another task failed inside");
  }
  // Only the geometry was read; nothing about the window changed.
  EXPECT_EQ(take_requests(), (Requests{"inner_size", "outer_position"}));
  EXPECT_TRUE(queued.empty());
}

TEST_F(WipeCommandsTest, WithoutAMonitorThePanelKeepsItsPlace) {
  window.monitor.reset();
  ASSERT_TRUE(call("set_wipe_mode", true).ok);
  EXPECT_EQ(window.position, kUserPlace);
}

TEST_F(WipeCommandsTest, TheMenuLowersThePanelAndRaisesItOnlyWhileStillInWipeMode) {
  ASSERT_TRUE(call("set_wipe_mode", true).ok);
  run_queued();
  ASSERT_TRUE(call("set_wipe_menu_mode", true).ok);
  EXPECT_EQ(window.native_level, kWipeLevel) << "applied only after the command returned";
  run_queued();
  EXPECT_EQ(window.native_level, kNormalLevel);
  ASSERT_TRUE(call("set_wipe_menu_mode", false).ok);
  run_queued();
  EXPECT_EQ(window.native_level, kWipeLevel);

  // Leaving from the menu: the two page calls may come in either order, and
  // the restored window ends at the normal level both ways.
  for (bool menu_end_first : {true, false}) {
    ASSERT_TRUE(call("set_wipe_mode", true).ok);
    ASSERT_TRUE(call("set_wipe_menu_mode", true).ok);
    run_queued();
    if (menu_end_first) {
      ASSERT_TRUE(call("set_wipe_menu_mode", false).ok);
    }
    ASSERT_TRUE(call("set_wipe_mode", false).ok);
    if (!menu_end_first) {
      ASSERT_TRUE(call("set_wipe_menu_mode", false).ok);
    }
    run_queued();
    EXPECT_EQ(window.native_level, kNormalLevel) << "menu end first: " << menu_end_first;
  }
}

// Three calls that must fail without touching the window: no argument, a string in place of the
// boolean, and a host that has a window but no saved geometry.
TEST_F(WipeCommandsTest, TheCommandsNeedTheirBooleanAndTheSavedGeometry) {
  std::vector<CommandOutcome> replies;
  registry.invoke("set_wipe_mode", Json::object(), host, [&](CommandOutcome o) { replies.push_back(o); });
  registry.invoke("set_wipe_menu_mode", {{"enabled", "yes"}}, host, [&](CommandOutcome o) { replies.push_back(o); });
  testing::FakeCommandHost bare;
  bare.window = true;
  registry.invoke("set_wipe_mode", {{"enabled", true}}, bare, [&](CommandOutcome o) { replies.push_back(o); });
  for (const auto& reply : replies) EXPECT_FALSE(reply.ok) << reply.error;
  EXPECT_TRUE(window.requests.empty());
}

}  // namespace
}  // namespace velka
