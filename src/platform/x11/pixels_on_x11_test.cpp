/*
 * Paints windows in plain colours on a live X session, reads them back through the capture class
 * and compares sampled pixels, then checks the pixel-format arithmetic on hand-built descriptions
 * that need no server. The fixture builds one capture object on its own connection for each
 * session test. Test windows use other connections and are already shown when their constructors
 * return, so a window read can follow at once; the composited display image has to be polled.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <string>
#include <thread>

#include "child_window.h"
#include "colour_probe.h"
#include "test_window.h"
#include "velka/platform/x11/x11_screen_capture.h"
#include "velka/platform/x11/ximage_layout.h"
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
    // A skip in the base SetUp returns from that function alone, so control still arrives here.
    // Without a display there is no connection, and connection() would dereference an empty
    // optional.
    if (!IsSkipped()) capture.emplace(connection());
  }

  std::optional<X11ScreenCapture> capture;
};

TEST_F(X11ScreenCaptureTest, WindowImageHoldsOnlyThatWindowsPixelsWhenCovered) {
  if (!compositing()) GTEST_SKIP() << "a window's own pixels need a compositing manager";
  ChildWindow covered({"--colour", "3366cc", "--geometry", "400x300+100+100"});
  // Requested well inside the blue window's 100..500 by 100..400 area. At 200 by 200 it is far
  // larger than the 10-pixel sampling step, so pixels read from the screen itself would show red.
  TestWindow cover({.colour = kRed, .x = 150, .y = 150, .width = 200, .height = 200});

  const auto listed = capture->capturable_windows();
  EXPECT_NE(std::ranges::find(listed, covered.id()), listed.end());

  const PixelImage image = capture->capture_window(covered.id());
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
  // A window manager may push the window back onto the screen, leaving nothing to test. On a
  // 1280-pixel screen the request is x = 1130, so the right edge should fall near 1530.
  ASSERT_GT(window.screen_origin().first + 400, screen_width);

  const PixelImage image = capture->capture_window(window.id());
  // Fatal, because the probe below has no bounds check: pixel (399, 299) starts at byte (299 * 400
  // + 399) * 4 = 479996, the last pixel of a full-sized image.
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
  PixelImage image;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Captures at least once and keeps the last image on timeout, so the checks after the loop
  // report what was really read. The probe at +120, +80 is the middle of the 240 by 160 client
  // area.
  do {
    image = capture->capture_display(displays[0]);
    if (colour_at(image, x + 120, y + 80) == kRed) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(image.width, displays[0].width);
  EXPECT_EQ(image.height, displays[0].height);
  EXPECT_TRUE(image.complete());
  EXPECT_EQ(colour_at(image, x + 120, y + 80), kRed);
}

// Reads share memory with the server: one must not overwrite the pixels of
// an image that is still held.
TEST_F(X11ScreenCaptureTest, AnImageKeepsItsPixelsWhileLaterOnesAreRead) {
  TestWindow red({.colour = kRed, .x = 100, .y = 100, .width = 300, .height = 200});
  TestWindow blue({.colour = kBlue, .x = 500, .y = 100, .width = 300, .height = 200});

  const PixelImage first = capture->capture_window(red.id());
  const PixelImage second = capture->capture_window(blue.id());
  // With two images still held, a third read exposes a capture that alternates between two
  // buffers: blue would land in `first`.
  const PixelImage third = capture->capture_window(blue.id());
  EXPECT_EQ(colour_at(first, 150, 100), kRed);
  EXPECT_EQ(colour_at(second, 150, 100), kBlue);
  EXPECT_EQ(colour_at(third, 150, 100), kBlue);
  EXPECT_EQ(colour_at(capture->capture_window(red.id()), 150, 100), kRed);
}

TEST_F(X11ScreenCaptureTest, WindowThatClosedFailsWithTextAndKeepsTheProcess) {
  Window closed = None;
  {
    TestWindow window({.width = 300, .height = 200});
    // The id outlives the window. Leaving this scope destroys the window and syncs, so the server
    // has handled that before the capture's separate connection asks for it.
    closed = window.id();
  }
  EXPECT_THROW(capture->capture_window(closed), CaptureError);
  // The connection stays usable after the protocol error.
  EXPECT_FALSE(capture->displays().empty());
}

struct Format {
  int byte_order;
  unsigned long red_mask;
  unsigned long green_mask;
  unsigned long blue_mask;
};

XImage image_of(const Format& format, int bits_per_pixel = 32) {
  XImage image{};
  image.format = ZPixmap;
  image.bits_per_pixel = bits_per_pixel;
  image.depth = 24;
  image.byte_order = format.byte_order;
  return image;
}

Visual visual_of(const Format& format) {
  Visual visual{};
  visual.red_mask = format.red_mask;
  visual.green_mask = format.green_mask;
  visual.blue_mask = format.blue_mask;
  return visual;
}

// The pixel 0x12 red, 0x34 green, 0x56 blue as the server stores it.
std::array<std::uint8_t, 4> stored_pixel(const Format& format) {
  // Moves a value up to the lowest set bit of its mask: 0x34 under 0xff00 becomes 0x3400. A zero
  // mask would count 32 zeros and make the shift undefined.
  const auto place = [](unsigned long mask, std::uint32_t value) {
    return value << std::countr_zero(static_cast<std::uint32_t>(mask));
  };
  const std::uint32_t value =
      place(format.red_mask, 0x12) | place(format.green_mask, 0x34) | place(format.blue_mask, 0x56);
  std::array<std::uint8_t, 4> bytes{};
  for (int i = 0; i < 4; ++i) {
    // With red in the high mask the value is 0x00123456, stored as 56 34 12 00 for LSBFirst and 00
    // 12 34 56 for MSBFirst, whatever the host's own byte order.
    const int significance = format.byte_order == LSBFirst ? i : 3 - i;
    bytes[i] = static_cast<std::uint8_t>(value >> (8 * significance));
  }
  return bytes;
}

TEST(XImageLayoutTest, NamesWhereEachChannelSitsForBothByteOrders) {
  struct Case {
    std::string name;
    Format format;
  };
  const Case cases[] = {
      {"little-endian 0xRRGGBB (the usual one)", {LSBFirst, 0xff0000, 0xff00, 0xff}},
      {"little-endian 0xBBGGRR", {LSBFirst, 0xff, 0xff00, 0xff0000}},
      {"big-endian 0xRRGGBB", {MSBFirst, 0xff0000, 0xff00, 0xff}},
      {"big-endian 0xBBGGRR", {MSBFirst, 0xff, 0xff00, 0xff0000}},
  };
  for (const auto& c : cases) {
    const auto offsets = channel_offsets(layout_of(image_of(c.format), visual_of(c.format)));
    const auto pixel = stored_pixel(c.format);
    EXPECT_EQ(pixel[offsets.red], 0x12) << c.name;
    EXPECT_EQ(pixel[offsets.green], 0x34) << c.name;
    EXPECT_EQ(pixel[offsets.blue], 0x56) << c.name;
  }
}

TEST(XImageLayoutTest, RefusesFormatsTheEncoderCannotReadAsTheyAre) {
  const Format usual{LSBFirst, 0xff0000, 0xff00, 0xff};
  const Format green_outside{LSBFirst, 0xff00, 0xff0000, 0xff};
  // Ten-bit channels cross byte borders: green covers bits 10 to 19, parts of two bytes, so no
  // single byte offset can name it.
  const Format ten_bits{LSBFirst, 0x3ff00000, 0xffc00, 0x3ff};
  EXPECT_THROW(layout_of(image_of(usual, 16), visual_of(usual)), CaptureError);
  EXPECT_THROW(layout_of(image_of(green_outside), visual_of(green_outside)), CaptureError);
  EXPECT_THROW(layout_of(image_of(ten_bits), visual_of(ten_bits)), CaptureError);
}

}  // namespace
}  // namespace velka::platform::x11
