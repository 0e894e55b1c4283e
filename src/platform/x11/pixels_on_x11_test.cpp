#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "child_window.h"
#include "colour_probe.h"
#include "test_window.h"
#include "velka/platform/x11/x11_screen_capture.h"
#include "x11_session_test.h"

namespace velka::platform::x11 {
namespace {

using testing::ChildWindow;
using testing::colour_at;
using testing::TestWindow;

constexpr std::uint32_t kBlue = 0x3366cc;
constexpr std::uint32_t kRed = 0xcc2200;

class X11ScreenCaptureTest : public velka::testing::X11SessionTest {
 protected:
  void SetUp() override {
    X11SessionTest::SetUp();
    if (!IsSkipped()) capture.emplace(connection());
  }

  std::optional<X11ScreenCapture> capture;
};

TEST_F(X11ScreenCaptureTest, WindowImageHoldsOnlyThatWindowsPixelsWhenCovered) {
  if (!compositing()) GTEST_SKIP() << "a window's own pixels need a compositing manager";
  ChildWindow covered({"--colour", "3366cc", "--geometry", "400x300+100+100"});
  TestWindow cover({.colour = kRed, .x = 150, .y = 150, .width = 200, .height = 200});

  const auto listed = capture->capturable_windows();
  EXPECT_NE(std::ranges::find(listed, covered.id()), listed.end());

  const RgbaImage image = capture->capture_window(covered.id());
  ASSERT_EQ(image.width, 400u);
  ASSERT_EQ(image.height, 300u);
  for (std::uint32_t y = 0; y < image.height; y += 10) {
    for (std::uint32_t x = 0; x < image.width; x += 10) {
      ASSERT_EQ(colour_at(image, x, y), kBlue) << "at " << x << "," << y;
    }
  }
}

TEST_F(X11ScreenCaptureTest, WindowReachingPastTheScreenEdgeIsReadWhole) {
  if (!compositing()) GTEST_SKIP() << "the part off screen exists only in a compositing manager's image";
  const int screen_width = DisplayWidth(connection().display(), DefaultScreen(connection().display()));
  TestWindow window({.colour = kBlue, .x = screen_width - 150, .y = 100, .width = 400, .height = 300});
  ASSERT_GT(window.screen_origin().first + 400, screen_width);

  const RgbaImage image = capture->capture_window(window.id());
  ASSERT_EQ(image.width, 400u);
  ASSERT_EQ(image.height, 300u);
  EXPECT_EQ(colour_at(image, 399, 299), kBlue);
}

TEST_F(X11ScreenCaptureTest, DisplayImageShowsEverythingOnScreen) {
  TestWindow shown({.colour = kRed, .x = 300, .y = 200, .width = 240, .height = 160});
  const auto [x, y] = shown.screen_origin();

  const auto displays = capture->displays();
  ASSERT_EQ(displays.size(), 1u);
  const int screen = DefaultScreen(connection().display());
  EXPECT_EQ(displays[0].width, static_cast<std::uint32_t>(DisplayWidth(connection().display(), screen)));
  EXPECT_EQ(displays[0].height, static_cast<std::uint32_t>(DisplayHeight(connection().display(), screen)));

  // The compositing manager paints the screen a moment after the window maps.
  RgbaImage image;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    image = capture->capture_display(displays[0]);
    if (colour_at(image, x + 120, y + 80) == kRed) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(image.width, displays[0].width);
  EXPECT_EQ(image.height, displays[0].height);
  EXPECT_EQ(image.pixels.size(), std::size_t{image.width} * image.height * 4);
  EXPECT_EQ(colour_at(image, x + 120, y + 80), kRed);
}

TEST_F(X11ScreenCaptureTest, WindowThatClosedFailsWithTextAndKeepsTheProcess) {
  Window closed = None;
  {
    TestWindow window({.width = 300, .height = 200});
    closed = window.id();
  }
  EXPECT_THROW(capture->capture_window(closed), CaptureError);
  // The connection stays usable after the protocol error.
  EXPECT_FALSE(capture->displays().empty());
}

}  // namespace
}  // namespace velka::platform::x11
