/*
 * Checks the window and capture choices against hand-built sessions, without reading environment
 * variables. Each row feeds the same session to both functions.
 */
#include "velka/desktop_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velka {
namespace {

struct SessionCase {
  std::string name;
  DesktopSession session;
  WindowBackend window;
  CaptureBackend capture;
};

TEST(DesktopSessionTest, ChoosesTheWindowAndCapturePaths) {
  // On Wayland an X display selects XWayland for the window, yet capture still goes through the
  // portal. The forced rows show that the override changes capture only and leaves the window
  // backend alone. "pipewire" is no known override, so that row gets the plain X11 result.
  const std::vector<SessionCase> cases = {
      {"x11",
       {.wayland = false, .x_display = true, .capture_override = std::nullopt},
       WindowBackend::Default,
       CaptureBackend::X11},
      {"wayland with XWayland",
       {.wayland = true, .x_display = true, .capture_override = std::nullopt},
       WindowBackend::XWayland,
       CaptureBackend::Portal},
      {"wayland alone",
       {.wayland = true, .x_display = false, .capture_override = std::nullopt},
       WindowBackend::NativeWayland,
       CaptureBackend::Portal},
      {"x11 forced on wayland",
       {.wayland = true, .x_display = true, .capture_override = "x11"},
       WindowBackend::XWayland,
       CaptureBackend::X11},
      {"portal forced on x11",
       {.wayland = false, .x_display = true, .capture_override = "portal"},
       WindowBackend::Default,
       CaptureBackend::Portal},
      {"unknown override ignored",
       {.wayland = false, .x_display = true, .capture_override = "pipewire"},
       WindowBackend::Default,
       CaptureBackend::X11},
  };
  for (const auto& c : cases) {
    // Adds the row's name to any failure inside the loop.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(window_backend(c.session), c.window);
    EXPECT_EQ(capture_backend(c.session), c.capture);
  }
}

}  // namespace
}  // namespace velka
