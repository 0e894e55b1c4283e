/*
 * Captures one frame of what the user is looking at: the target window when its pixels can be had
 * and are not dark, otherwise the primary display. Trouble with the window only leads to the
 * display, while trouble with the display reaches the caller as an exception.
 */
#include "velka/capture/capture_current.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "velka/capture/dark_frame.h"
#include "velka/capture/encode_frame.h"
#include "velka/capture/find_target_window.h"

namespace velka::capture {
namespace {

using platform::PixelImage;

// The window's pixels, or none when the display should be captured instead.
std::optional<PixelImage> usable_window_image(std::uint32_t window, platform::ScreenCapture& screen) {
  PixelImage image;
  try {
    const auto capturable = screen.capturable_windows();
    if (std::ranges::find(capturable, window) == capturable.end()) return std::nullopt;
    image = screen.capture_window(window);
  } catch (const platform::CaptureError&) {
    // A failed listing and a failed window capture end alike: no image, so the caller turns to the
    // display.
    return std::nullopt;
  }
  if (is_dark_frame(image)) return std::nullopt;
  return image;
}

PixelImage primary_display_image(platform::ScreenCapture& screen) {
  const auto displays = screen.displays();
  if (displays.empty()) throw std::runtime_error("no monitor found");
  auto primary = std::ranges::find_if(displays, &platform::DisplayInfo::primary);
  return screen.capture_display(primary != displays.end() ? *primary : displays.front());
}

}  // namespace

std::vector<CapturedFrame> capture_current(std::int32_t own_pid, platform::WindowServer& windows,
                                           platform::ScreenCapture& screen) {
  if (auto target = find_target_window(own_pid, windows)) {
    if (auto image = usable_window_image(*target, screen)) return {encode_frame(*image)};
  }
  // Reached without a target window as well as with an unusable one.
  return {encode_frame(primary_display_image(screen))};
}

}  // namespace velka::capture
