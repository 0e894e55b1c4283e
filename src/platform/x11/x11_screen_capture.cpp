/*
 * Turns windows and monitors into areas for one PixelReader. Each capture settles the drawable,
 * its area, depth and visual, and the reader fetches the pixels. Requests that fail and sessions
 * that cannot be captured both end in CaptureError.
 */
#include "velka/platform/x11/x11_screen_capture.h"

#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <memory>
#include <string>

#include "velka/desktop_session.h"
#include "velka/owned.h"
#include "velka/platform/x11/pixel_reader.h"
#include "velka/platform/x11/shown_clients.h"

namespace velka::platform::x11 {
namespace {

std::string hex(Window window) {
  // The longest 64-bit id takes 2 + 16 characters and a terminator, 19 of the 24.
  char text[24];
  std::snprintf(text, sizeof text, "0x%lx", window);
  return text;
}

}  // namespace

std::vector<std::uint32_t> X11ScreenCapture::capturable_windows() {
  auto clients = shown_clients(connection_);
  if (!clients) throw CaptureError("the window manager publishes no window list");
  std::vector<std::uint32_t> numbers;
  // X resource ids fit in 32 bits although Window is an unsigned long.
  for (const auto& client : *clients) numbers.push_back(static_cast<std::uint32_t>(client.window));
  return numbers;
}

PixelImage X11ScreenCapture::capture_window(std::uint32_t number) {
  const Window window = number;
  XWindowAttributes attributes{};
  // The attributes are asked for at capture time, since a listed window can close or be hidden
  // before it is read. IsViewable also requires the window's ancestors to be mapped.
  if (!XGetWindowAttributes(connection_.display(), window, &attributes) || attributes.map_state != IsViewable) {
    connection_.take_error();
    throw CaptureError("window " + hex(window) + " is not shown");
  }
  // The area is relative to the window itself, hence 0, 0; the width and height leave out the
  // border.
  return reader_.read(window, {0, 0, unsigned(attributes.width), unsigned(attributes.height)}, attributes.depth,
                      *attributes.visual, "the window's pixels");
}

std::vector<DisplayInfo> X11ScreenCapture::displays() {
  int event_base = 0;
  int error_base = 0;
  if (!XRRQueryExtension(connection_.display(), &event_base, &error_base)) {
    throw CaptureError("the X server does not list its monitors (no RandR)");
  }
  int count = 0;
  Owned<XRRMonitorInfo, XRRFreeMonitors> monitors(
      XRRGetMonitors(connection_.display(), connection_.root(), True, &count));
  // A null array is refused only with a negative count. Null with a count of 0 passes and gives an
  // empty list.
  if (auto error = connection_.take_error(); error || (!monitors && count < 0)) {
    throw CaptureError("cannot list the monitors: " + error.value_or("no answer"));
  }
  std::vector<DisplayInfo> displays;
  for (int i = 0; i < count; ++i) {
    const auto& monitor = monitors.get()[i];
    displays.push_back(DisplayInfo{monitor.x, monitor.y, static_cast<std::uint32_t>(monitor.width),
                                   static_cast<std::uint32_t>(monitor.height), monitor.primary != 0});
  }
  return displays;
}

PixelImage X11ScreenCapture::capture_display(const DisplayInfo& display) {
  // Under XWayland the root holds no picture, and reading it fails with BadMatch.
  if (DesktopSession::from_environment().wayland) {
    throw CaptureError("the display cannot be read through XWayland; only X11 windows can");
  }
  Display* x_display = connection_.display();
  const int screen = DefaultScreen(x_display);
  // The root spans the whole screen, so the monitor's position picks its part: a monitor to the
  // right of a 1920-pixel one starts at x 1920.
  return reader_.read(connection_.root(), {display.x, display.y, display.width, display.height},
                      DefaultDepth(x_display, screen), *DefaultVisual(x_display, screen), "the display's pixels");
}

}  // namespace velka::platform::x11
