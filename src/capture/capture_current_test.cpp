/*
 * Drives capture_current against a fake window server and a fake screen. Each case starts from a
 * fresh Desktop on which the window capture succeeds, changes one thing or two, and checks either
 * the size of the decoded frame or the text of the exception. The images differ in size, so the
 * size alone tells which source was captured.
 */
#include "velka/capture/capture_current.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "decoded_frame.h"
#include "fake_screen.h"

namespace velka::capture {
namespace {

using platform::DisplayInfo;
using platform::PixelImage;
using testing::FakeScreenCapture;
using testing::FakeWindowServer;

constexpr std::int32_t kOwnPid = 100;
constexpr std::uint32_t kTarget = 7;

// Another application's titled window in front of this process's own,
// captured as a 64 × 48 image; the only display is 320 × 200.
struct Desktop {
  Desktop() {
    windows.windows = {
        {platform::WindowLevel::Normal, kOwnPid, std::nullopt, std::nullopt, platform::WindowSize{800, 600}, 1,
         "Velka"},
        {platform::WindowLevel::Normal, 200, std::nullopt, std::nullopt, platform::WindowSize{800, 600}, kTarget,
         "Editor"},
    };
    // Both windows are capturable by default, so the choice between them rests on the window list
    // and not on this one.
    screen.capturable = std::vector<std::uint32_t>{1, kTarget};
    screen.window_images[kTarget] = testing::solid_image(64, 48, 0x80);
    screen.display_list = std::vector<DisplayInfo>{{0, 0, 320, 200, true}};
  }

  // The width and height of the one frame captured.
  std::pair<std::uint32_t, std::uint32_t> captured_size() {
    // Goes through the real encoder and back, so the size checked is that of the JPEG itself.
    const auto frames = capture_current(kOwnPid, windows, screen);
    EXPECT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames.at(0).mime_type, "image/jpeg");
    // at() throws on an empty result, so a missing frame fails the test instead of reading out of
    // bounds.
    const PixelImage image = testing::decode_frame(frames.at(0));
    return {image.width, image.height};
  }

  std::string failure() {
    try {
      capture_current(kOwnPid, windows, screen);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    // Matches none of the expected texts, so a capture that unexpectedly succeeds fails the
    // comparison.
    return "no failure";
  }

  FakeWindowServer windows;
  FakeScreenCapture screen;
};

// The window's size here is that of its captured image, 64 × 48, not the 800 × 600 the window list
// reports.
const std::pair<std::uint32_t, std::uint32_t> kWindowSize{64, 48};
const std::pair<std::uint32_t, std::uint32_t> kDisplaySize{320, 200};

TEST(CaptureCurrentTest, CapturesTheTargetWindowOrFallsBackToTheDisplay) {
  struct Case {
    std::string name;
    std::function<void(Desktop&)> arrange;
    std::pair<std::uint32_t, std::uint32_t> size;
  };
  // The cases follow the order of the checks in the code under test: finding a target, finding it
  // among the capturable windows, capturing it, and judging its pixels. Removing the last listed
  // window leaves only this process's own, and a list of just window 1 leaves out the target, 7.
  const std::vector<Case> cases = {
      {"the target window", [](Desktop&) {}, kWindowSize},
      {"window list unavailable", [](Desktop& d) { d.windows.windows.reset(); }, kDisplaySize},
      {"only own windows", [](Desktop& d) { d.windows.windows->pop_back(); }, kDisplaySize},
      {"target not in the capture layer's list", [](Desktop& d) { d.screen.capturable = {{1}}; }, kDisplaySize},
      {"capture layer's list fails", [](Desktop& d) { d.screen.capturable.reset(); }, kDisplaySize},
      {"window capture fails", [](Desktop& d) { d.screen.window_images.clear(); }, kDisplaySize},
      {"black window image", [](Desktop& d) { d.screen.window_images[kTarget] = testing::solid_image(64, 48, 0); },
       kDisplaySize},
  };
  for (const auto& c : cases) {
    Desktop desktop;
    c.arrange(desktop);
    EXPECT_EQ(desktop.captured_size(), c.size) << c.name;
  }
}

TEST(CaptureCurrentTest, CapturesThePrimaryDisplayWhereverItIsListedElseTheFirst) {
  struct Case {
    std::string name;
    std::vector<DisplayInfo> displays;
    std::uint32_t captured_width;
  };
  // The widths within a case differ, so the width names the display: in the first case 200 is the
  // primary, while taking the first listed would give 100.
  const std::vector<Case> cases = {
      {"primary listed second", {{0, 0, 100, 50, false}, {100, 0, 200, 50, true}}, 200},
      {"primary listed first", {{0, 0, 300, 50, true}, {300, 0, 100, 50, false}}, 300},
      {"no primary", {{0, 0, 120, 50, false}, {120, 0, 240, 50, false}}, 120},
  };
  for (const auto& c : cases) {
    Desktop desktop;
    // Without a window list there is no target, so the capture goes straight to the displays.
    desktop.windows.windows.reset();
    desktop.screen.display_list = c.displays;
    EXPECT_EQ(desktop.captured_size().first, c.captured_width) << c.name;
  }
}

TEST(CaptureCurrentTest, FailsWithTheTextOfWhatWentWrong) {
  struct Case {
    std::string name;
    std::function<void(Desktop&)> arrange;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"no display",
       [](Desktop& d) {
         d.windows.windows.reset();
         // An empty list is a successful answer with nothing in it; the next case makes the
         // listing itself fail and expects a different text.
         d.screen.display_list = std::vector<DisplayInfo>{};
       },
       "no monitor found"},
      {"display list fails",
       [](Desktop& d) {
         d.windows.windows.reset();
         d.screen.display_list.reset();
       },
       "display list unavailable"},
      {"display capture fails",
       [](Desktop& d) {
         d.windows.windows.reset();
         // The default display is still listed, so the failure comes from capturing it and its
         // text must arrive unchanged.
         d.screen.display_capture_error = "cannot read the display";
       },
       "cannot read the display"},
      {"empty display image",
       [](Desktop& d) {
         d.windows.windows.reset();
         // The display is found and captured, but its image has no pixels, so the refusal comes at
         // encoding.
         d.screen.display_list = std::vector<DisplayInfo>{{0, 0, 0, 0, true}};
       },
       "empty capture image"},
      // An empty window image has no samples, so it is not dark and reaches
      // the encoder: no fallback.
      {"empty window image", [](Desktop& d) { d.screen.window_images[kTarget] = PixelImage{}; }, "empty capture image"},
  };
  for (const auto& c : cases) {
    Desktop desktop;
    c.arrange(desktop);
    EXPECT_EQ(desktop.failure(), c.text) << c.name;
  }
}

}  // namespace
}  // namespace velka::capture
