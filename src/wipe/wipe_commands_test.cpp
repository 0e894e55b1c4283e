#include "velka/wipe_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "velka/saved_geometry.h"
#include "velka/testing/fake_command_host.h"
#include "velka/testing/fake_wipe_window.h"

namespace velka {
namespace {

using Requests = std::vector<std::string>;

class WipeCommandsTest : public ::testing::Test {
 protected:
  testing::FakeWipeWindow window;
  testing::FakeCommandHost host;
  std::shared_ptr<SavedGeometry> saved = std::make_shared<SavedGeometry>();
  std::vector<std::function<void()>> queued;
  CommandRegistry registry{[](auto) { FAIL() << "wipe commands never use the worker pool"; }, [](auto job) { job(); }};

  void SetUp() override {
    host.window = true;
    host.app_state.manage(saved);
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
    auto jobs = std::exchange(queued, {});
    for (auto& job : jobs) job();
  }

  Requests take_requests() { return std::exchange(window.requests, {}); }
};

TEST_F(WipeCommandsTest, EnteringSavesTheGeometryThenMakesThePanelAndRaisesItAfterReturning) {
  ASSERT_TRUE(call("set_wipe_mode", true).ok);
  EXPECT_EQ(take_requests(), (Requests{"inner_size", "outer_position", "set_listed false", "set_resizable false",
                                       "set_decorated false", "set_min_size 240x200", "set_inner_size logical 320x264",
                                       "set_always_on_top true", "set_on_all_desktops true", "require_native_window",
                                       "current_monitor", "set_outer_position 3152x1440", "focus"}));
  EXPECT_EQ(saved->take(), (WindowGeometry{1920, 1200, 100, 80}));

  ::testing::internal::CaptureStderr();
  run_queued();
  EXPECT_EQ(take_requests(), (Requests{"set_level 1000"}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[wipe] overlay enabled=true level=1000 behavior=WindowBehavior(7)\n");
}

TEST_F(WipeCommandsTest, LeavingRestoresTheExactSavedGeometryAndLowersTheWindow) {
  ASSERT_TRUE(call("set_wipe_mode", true).ok);
  run_queued();
  window.size = {640, 528};
  take_requests();

  ASSERT_TRUE(call("set_wipe_mode", false).ok);
  EXPECT_EQ(take_requests(),
            (Requests{"set_listed true", "require_native_window", "set_always_on_top false",
                      "set_on_all_desktops false", "set_resizable true", "set_decorated true", "set_min_size 640x480",
                      "set_inner_size physical 1920x1200", "set_outer_position 100x80", "focus"}));
  EXPECT_FALSE(saved->take().has_value());
  ::testing::internal::CaptureStderr();
  run_queued();
  EXPECT_EQ(window.native_level, kNormalLevel);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[wipe] overlay enabled=false level=0 behavior=WindowBehavior(0)\n");
}

TEST_F(WipeCommandsTest, LeavingWithNothingSavedCentresTheStartUpSize) {
  ASSERT_TRUE(call("set_wipe_mode", false).ok);
  const auto requests = take_requests();
  EXPECT_EQ(Requests(requests.end() - 3, requests.end()),
            (Requests{"set_inner_size logical 960x600", "center 960x600", "focus"}));
}

TEST_F(WipeCommandsTest, ASecondLeaveChangesNothing) {
  // As from a double or held Escape: the first leave restored the place.
  ASSERT_TRUE(call("set_wipe_mode", true).ok);
  ASSERT_TRUE(call("set_wipe_mode", false).ok);
  run_queued();
  take_requests();

  ASSERT_TRUE(call("set_wipe_mode", false).ok);
  EXPECT_EQ(take_requests(), Requests{});
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(window.position, (PhysicalPoint{100, 80}));
  EXPECT_EQ(window.size, (PhysicalSize{1920, 1200}));
}

TEST_F(WipeCommandsTest, EnteringTwiceKeepsThePanelGeometryAsTheSavedOne) {
  ASSERT_TRUE(call("set_wipe_mode", true).ok);
  window.size = {640, 528};
  ASSERT_TRUE(call("set_wipe_mode", true).ok);
  EXPECT_EQ(saved->take(), (WindowGeometry{640, 528, 3152, 1440}));
}

TEST_F(WipeCommandsTest, AFailedRequestEndsTheCommandKeepingWhatWasDone) {
  window.fail_on = "set_decorated";
  const auto outcome = call("set_wipe_mode", true);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "set_decorated failed");
  EXPECT_EQ(take_requests().back(), "set_resizable false");
  EXPECT_TRUE(saved->take().has_value());
  EXPECT_TRUE(queued.empty());

  window.fail_on = "require_native_window";
  EXPECT_EQ(call("set_wipe_menu_mode", true).error, "require_native_window failed");
  EXPECT_TRUE(queued.empty());

  window.fail_on = "inner_size";
  EXPECT_FALSE(call("set_wipe_mode", true).ok);
  EXPECT_FALSE(saved->take().has_value());
}

TEST_F(WipeCommandsTest, APoisonedLockFailsBothDirectionsBeforeAnyRequest) {
  EXPECT_THROW(saved->with_value([](auto&) -> int { throw std::runtime_error("holder failed"); }), std::runtime_error);
  for (bool enabled : {true, false}) {
    const auto outcome = call("set_wipe_mode", enabled);
    EXPECT_EQ(outcome.error, "poisoned lock: another task failed inside");
  }
  EXPECT_EQ(take_requests(), (Requests{"inner_size", "outer_position"}));
  EXPECT_TRUE(queued.empty());
}

TEST_F(WipeCommandsTest, WithoutAMonitorThePanelKeepsItsPlace) {
  window.monitor.reset();
  ASSERT_TRUE(call("set_wipe_mode", true).ok);
  EXPECT_EQ(window.position, (PhysicalPoint{100, 80}));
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
