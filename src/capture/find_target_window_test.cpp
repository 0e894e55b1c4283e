#include "velka/capture/find_target_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_screen.h"

namespace velka::capture {
namespace {

using platform::WindowInfo;
using platform::WindowLevel;

constexpr std::int32_t kOwnPid = 100;

WindowInfo window(std::uint32_t number, std::int32_t pid, double width, double height,
                  std::optional<std::string> title = std::nullopt) {
  return WindowInfo{.level = WindowLevel::Normal,
                    .owner_pid = pid,
                    .sharing_state = std::nullopt,
                    .alpha = std::nullopt,
                    .size = platform::WindowSize{width, height},
                    .number = number,
                    .title = std::move(title)};
}

WindowInfo with(WindowInfo info, const std::function<void(WindowInfo&)>& change) {
  change(info);
  return info;
}

struct Case {
  std::string name;
  std::vector<WindowInfo> front_to_back;
  std::optional<std::uint32_t> chosen;
};

TEST(FindTargetWindowTest, ChoosesTheMainWindowOfTheFrontmostOtherApplication) {
  const std::vector<Case> cases = {
      {"own windows in front, the always-on-top one included, are passed over",
       {window(1, kOwnPid, 800, 600, "Velka"),
        with(window(2, kOwnPid, 400, 300, "Velka"), [](auto& w) { w.level = WindowLevel::KeptAbove; }),
        window(3, 200, 800, 600, "Editor")},
       3},
      {"a small untitled window in front of a larger titled one of the same application",
       {window(4, 200, 200, 100), window(5, 200, 900, 700, "Document")},
       5},
      {"the frontmost titled window wins over a larger titled one behind it",
       {window(6, 200, 400, 300, "Palette"), window(7, 200, 900, 700, "Document")},
       6},
      {"the owner's windows only, even with another application's window between them",
       {window(8, 200, 500, 400), window(9, 300, 900, 700, "Other"), window(10, 200, 600, 400, "Mine")},
       10},
      {"a titled window below 200 x 100 points is not a candidate",
       {window(11, 200, 500, 99, "Toolbar"), window(12, 200, 600, 400)},
       12},
      {"all untitled: the largest",
       {window(13, 200, 300, 200), window(14, 200, 800, 600), window(15, 200, 400, 300)},
       14},
      {"all untitled with equal areas: the one further back",
       {window(16, 200, 400, 300), window(17, 200, 300, 400), window(18, 200, 200, 100)},
       17},
      {"199 x 500 points does not choose the owner, 200 x 100 does",
       {window(19, 200, 199, 500, "Narrow"), window(20, 300, 200, 100)},
       20},
      {"other levels, windows that forbid sharing, transparent and incomplete entries are skipped",
       {with(window(21, 201, 800, 600, "Dock"), [](auto& w) { w.level = WindowLevel::Dock; }),
        with(window(22, 202, 800, 600, "Above"), [](auto& w) { w.level = WindowLevel::KeptAbove; }),
        with(window(23, 203, 800, 600, "Private"), [](auto& w) { w.sharing_state = 0; }),
        with(window(24, 204, 800, 600, "Invisible"), [](auto& w) { w.alpha = 0.0; }),
        with(window(25, 205, 800, 600, "No level"), [](auto& w) { w.level.reset(); }),
        with(window(26, 206, 800, 600, "No owner"), [](auto& w) { w.owner_pid.reset(); }),
        with(window(27, 207, 800, 600, "No bounds"), [](auto& w) { w.size.reset(); }),
        with(window(28, 208, 800, 600, "No number"), [](auto& w) { w.number.reset(); }),
        with(window(29, 209, 800, 600, "Shared, half transparent"),
             [](auto& w) {
               w.sharing_state = 1;
               w.alpha = 0.5;
             })},
       29},
      {"an empty title counts as untitled", {window(30, 200, 300, 200, ""), window(31, 200, 400, 300)}, 31},
      {"no window large enough", {window(32, 200, 199, 99, "Tiny")}, std::nullopt},
      {"empty list", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    testing::FakeWindowServer windows;
    windows.windows = c.front_to_back;
    EXPECT_EQ(find_target_window(kOwnPid, windows), c.chosen) << c.name;
  }
}

TEST(FindTargetWindowTest, NoneWhenTheWindowListIsUnavailable) {
  testing::FakeWindowServer windows;
  windows.windows.reset();
  EXPECT_EQ(find_target_window(kOwnPid, windows), std::nullopt);
}

}  // namespace
}  // namespace velka::capture
