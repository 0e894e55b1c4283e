/*
 * Checks the panel's corner on a table of monitors, then the rounding and clamping of the offsets
 * at their extremes.
 */
#include "velka/wipe_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velka {
namespace {

TEST(WipePlacement, PanelSitsAboveTheBottomRightCornerOfItsMonitor) {
  struct Case {
    const char* name;
    MonitorArea monitor;
    PhysicalPoint expected;
  };
  // Expected points are worked out by hand from the far edges. For the negative origin, the right
  // edge is -1280 + 1280 = 0 and the bottom edge -200 + 1024 = 824, so the corner is (0 - 344, 824
  // - 360) = (-344, 464).
  const Case cases[] = {
      {"1440x900 points at scale 2", {0, 0, 2880, 1800, 2.0}, {2192, 1080}},
      {"1920x1080 at scale 1", {0, 0, 1920, 1080, 1.0}, {1576, 720}},
      {"second monitor to the right", {1920, 0, 2560, 1440, 1.0}, {4136, 1080}},
      {"second monitor to the right at scale 2", {2880, 0, 3840, 2160, 2.0}, {6032, 1440}},
      {"monitor with a negative origin", {-1280, -200, 1280, 1024, 1.0}, {-344, 464}},
      {"fractional scale truncates the offsets", {0, 0, 2400, 1350, 1.25}, {1970, 900}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wipe_panel_position(c.monitor), c.expected) << c.name;
  }
}

TEST(WipePlacement, OffsetsTruncateTowardZeroClampAndTreatNotANumberAsZero) {
  EXPECT_EQ(scaled_offset(344, 1.5), 516);
  EXPECT_EQ(scaled_offset(360, 1.33), 478);  // 478.8
  EXPECT_EQ(scaled_offset(344, -0.01), -3);  // -3.44 toward zero
  EXPECT_EQ(scaled_offset(344, 1e12), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(scaled_offset(344, -1e12), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(scaled_offset(344, std::nan("")), 0);
  // Both offsets become 0, so the panel's corner lands on the monitor's own bottom-right corner.
  EXPECT_EQ(wipe_panel_position({0, 0, 100, 100, std::nan("")}), (PhysicalPoint{100, 100}));
}

}  // namespace
}  // namespace velka
