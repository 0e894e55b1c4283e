#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_window.h"
#include "colour_probe.h"
#include "decoded_frame.h"
#include "test_window.h"
#include "velka/capture/capture_sources.h"
#include "velka/platform/x11/x11_screen_capture.h"
#include "velka/testing/fake_command_host.h"
#include "velka/worker_pool.h"
#include "x11_session_test.h"

namespace velka::capture {
namespace {

using platform::PixelImage;
using testing::ChildWindow;
using testing::colour_at;
using testing::near_colour;
using testing::TestWindow;

constexpr std::uint32_t kBlue = 0x3366cc;
constexpr std::uint32_t kRed = 0xcc2200;
constexpr int kJpegTolerance = 10;

using Host = velka::testing::FakeCommandHost;

class CaptureFramesTest : public velka::testing::X11SessionTest {
 protected:
  CaptureFramesTest() { register_capture_commands(registry_, x11_capture_source()); }

  // Starts `calls` captures at once through the command registry, as the
  // page's calls arrive, and waits for their replies.
  std::vector<CommandOutcome> capture_concurrently(int calls) {
    std::vector<std::promise<CommandOutcome>> replies(calls);
    for (auto& reply : replies) {
      registry_.invoke("capture_frames", nullptr, host_,
                       [&reply](CommandOutcome outcome) { reply.set_value(std::move(outcome)); });
    }
    std::vector<CommandOutcome> outcomes;
    for (auto& reply : replies) outcomes.push_back(reply.get_future().get());
    return outcomes;
  }

  // The one frame of a successful reply, decoded.
  static PixelImage only_frame(const CommandOutcome& outcome) {
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_TRUE(outcome.value.is_array() && outcome.value.size() == 1) << outcome.value.dump().substr(0, 200);
    const auto& frame = outcome.value.at(0);
    EXPECT_EQ(frame.at("mimeType"), "image/jpeg");
    return velka::testing::decode_frame(CapturedFrame{frame.at("imageBase64"), frame.at("mimeType")});
  }

  // The compositing manager paints the screen a moment after a window maps.
  void wait_until_screen_shows(std::uint32_t colour, int x, int y) {
    platform::x11::X11ScreenCapture screen(connection());
    const auto display = screen.displays().at(0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (colour_at(screen.capture_display(display), x, y) != colour) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the screen never showed the window";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  Host host_;
  WorkerPool workers_{4};
  CommandRegistry registry_{[this](std::function<void()> job) { workers_.submit(std::move(job)); },
                            [](std::function<void()> reply) { reply(); }};
};

// Many programs never set _NET_WM_PID: their windows are still told apart
// from ours by the process the X server knows for their connection.
TEST_F(CaptureFramesTest, CapturesTheFrontmostOtherApplicationsWindowAndNotOurOwn) {
  for (bool declare_pid : {true, false}) {
    SCOPED_TRACE(declare_pid ? "windows declare their process" : "no window declares its process");
    const std::vector<std::string> pid_option =
        declare_pid ? std::vector<std::string>{} : std::vector<std::string>{"--no-pid"};
    const auto child = [&](std::vector<std::string> arguments) {
      arguments.insert(arguments.end(), pid_option.begin(), pid_option.end());
      return std::make_unique<ChildWindow>(arguments);
    };
    auto behind = child({"--title", "Draft", "--colour", "2e8b57", "--geometry", "640x400+60+60"});
    auto worked_in = child({"--title", "Notes", "--colour", "3366cc", "--geometry", "500x320+400+300"});
    // Ours, in front and covering part of the window worked in.
    TestWindow own({.title = "Velka Chat",
                    .colour = kRed,
                    .x = 450,
                    .y = 350,
                    .width = 420,
                    .height = 300,
                    .declare_pid = declare_pid});

    for (const auto& outcome : capture_concurrently(2)) {
      const PixelImage image = only_frame(outcome);
      ASSERT_EQ(image.width, 500u);
      ASSERT_EQ(image.height, 320u);
      EXPECT_TRUE(near_colour(colour_at(image, 10, 10), kBlue, kJpegTolerance));
    }
  }
}

TEST_F(CaptureFramesTest, WindowImageLeavesOutOurWindowThatCoversIt) {
  if (!compositing()) GTEST_SKIP() << "without a compositing manager the server only has what is on screen";
  ChildWindow worked_in({"--title", "Notes", "--colour", "3366cc", "--geometry", "500x320+400+300"});
  TestWindow own({.title = "Velka Chat", .colour = kRed, .x = 450, .y = 350, .width = 420, .height = 300});

  const PixelImage image = only_frame(capture_concurrently(1).at(0));
  ASSERT_EQ(image.width, 500u);
  ASSERT_EQ(image.height, 320u);
  for (std::uint32_t y = 4; y < image.height; y += 16) {
    for (std::uint32_t x = 4; x < image.width; x += 16) {
      ASSERT_TRUE(near_colour(colour_at(image, x, y), kBlue, kJpegTolerance))
          << std::hex << colour_at(image, x, y) << " at " << std::dec << x << "," << y;
    }
  }
}

// Captures reuse their X connection: the next one still reads the windows
// and pixels shown now.
TEST_F(CaptureFramesTest, ALaterCaptureSeesWhatChangedSince) {
  ChildWindow first({"--title", "Notes", "--colour", "3366cc", "--geometry", "500x320+100+100"});
  EXPECT_EQ(only_frame(capture_concurrently(1).at(0)).width, 500u);

  ChildWindow second({"--title", "Sheet", "--colour", "cc2200", "--geometry", "600x380+200+200"});
  const PixelImage image = only_frame(capture_concurrently(1).at(0));
  EXPECT_EQ(image.width, 600u);
  EXPECT_TRUE(near_colour(colour_at(image, 10, 10), kRed, kJpegTolerance));
}

TEST_F(CaptureFramesTest, BlackWindowFallsBackToTheDisplayWithOurWindowInIt) {
  ChildWindow dark({"--title", "Dark", "--colour", "000000", "--geometry", "600x400+100+100"});
  TestWindow own({.title = "Velka Chat", .colour = kRed, .x = 900, .y = 500, .width = 300, .height = 200});
  const auto [x, y] = own.screen_origin();
  wait_until_screen_shows(kRed, x + 150, y + 100);

  const PixelImage image = only_frame(capture_concurrently(1).at(0));
  const int screen = DefaultScreen(connection().display());
  EXPECT_EQ(image.width, static_cast<std::uint32_t>(DisplayWidth(connection().display(), screen)));
  EXPECT_EQ(image.height, static_cast<std::uint32_t>(DisplayHeight(connection().display(), screen)));
  EXPECT_TRUE(near_colour(colour_at(image, x + 150, y + 100), kRed, kJpegTolerance));
}

// Restores an environment variable the test changes.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) value_ = value;
  }
  ~SavedVariable() { value_ ? setenv(name_, value_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> value_;
};

TEST(CaptureFramesSessionTest, FailsWithAClearTextOutsideAnX11Session) {
  const SavedVariable saved[] = {SavedVariable("DISPLAY"), SavedVariable("WAYLAND_DISPLAY"),
                                 SavedVariable("XDG_SESSION_TYPE")};
  struct Case {
    const char* wayland_display;
    const char* display;
    std::string text;
  };
  const Case cases[] = {
      {"wayland-0", ":0", "screen capture needs an X11 session; this is a Wayland session"},
      {nullptr, nullptr, "screen capture needs an X11 display, and DISPLAY is not set"},
  };
  for (const auto& c : cases) {
    c.wayland_display ? setenv("WAYLAND_DISPLAY", c.wayland_display, 1) : unsetenv("WAYLAND_DISPLAY");
    c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
    unsetenv("XDG_SESSION_TYPE");
    try {
      platform::x11::DesktopPool desktops;
      capture_on_x11(desktops);
      ADD_FAILURE() << "captured without an X11 session";
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), c.text);
    }
  }
}

}  // namespace
}  // namespace velka::capture
