/*
 * Plays the window server and the screen from public fields that a test fills in. The lists start
 * out present but empty, meaning a listing that worked and found nothing; resetting one to no
 * value is a different case, which the window server passes on and the screen turns into a
 * CaptureError.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "velka/platform/screen_capture.h"
#include "velka/platform/window_server.h"

namespace velka::testing {

// Sets all four bytes of each pixel to `grey`, the unused one too; 8 × 8 pixels take 256 bytes.
inline platform::PixelImage solid_image(std::uint32_t width, std::uint32_t height, std::uint8_t grey) {
  return platform::PixelImage::of(width, height, platform::PixelLayout::Rgbx,
                                  std::vector<std::uint8_t>(std::size_t{width} * height * 4, grey));
}

struct FakeWindowServer : platform::WindowServer {
  std::optional<std::vector<platform::WindowInfo>> windows = std::vector<platform::WindowInfo>{};

  std::optional<std::vector<platform::WindowInfo>> on_screen_windows() override { return windows; }
};

// Windows and displays with canned images; a display's image has the
// display's size, so a frame tells which display was captured.
struct FakeScreenCapture : platform::ScreenCapture {
  std::optional<std::vector<std::uint32_t>> capturable = std::vector<std::uint32_t>{};  // none: listing fails
  std::map<std::uint32_t, platform::PixelImage> window_images;                          // missing: capture fails
  std::optional<std::vector<platform::DisplayInfo>> display_list = std::vector<platform::DisplayInfo>{};
  // Works the other way round from the lists: a set value makes capture_display fail, with this
  // text.
  std::optional<std::string> display_capture_error;

  std::vector<std::uint32_t> capturable_windows() override {
    if (!capturable) throw platform::CaptureError("window list unavailable");
    return *capturable;
  }
  platform::PixelImage capture_window(std::uint32_t number) override {
    // `capturable` is not consulted, so a test can list a window whose capture then fails.
    auto it = window_images.find(number);
    if (it == window_images.end()) throw platform::CaptureError("window capture failed");
    return it->second;
  }
  std::vector<platform::DisplayInfo> displays() override {
    if (!display_list) throw platform::CaptureError("display list unavailable");
    return *display_list;
  }
  platform::PixelImage capture_display(const platform::DisplayInfo& display) override {
    if (display_capture_error) throw platform::CaptureError(*display_capture_error);
    // 0x80 is 128, far above the limit of 7 in is_dark_frame, so this image does not count as
    // dark.
    return solid_image(display.width, display.height, 0x80);
  }
};

}  // namespace velka::testing
