#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "velka/platform/pixel_image.h"

namespace velka::platform {

// A capture the layer could not make; what() is fit to show the user.
class CaptureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DisplayInfo {
  std::int32_t x = 0;  // pixels, in the screen's coordinates
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool primary = false;
};

// Reads pixels of windows and displays. Every operation throws CaptureError.
class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;
  // Numbers of the windows capture_window can read.
  virtual std::vector<std::uint32_t> capturable_windows() = 0;
  // The window's own pixels, ideally without the windows that overlap it.
  virtual PixelImage capture_window(std::uint32_t number) = 0;
  // The active displays, in the server's order.
  virtual std::vector<DisplayInfo> displays() = 0;
  // Everything shown on the display.
  virtual PixelImage capture_display(const DisplayInfo& display) = 0;
};

}  // namespace velka::platform
