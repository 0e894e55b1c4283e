#pragma once

#include "velka/platform/screen_capture.h"
#include "velka/platform/x11/connection.h"
#include "velka/platform/x11/pixel_reader.h"

namespace velka::platform::x11 {

// Window and display pixels from the X server. When a compositing manager
// redirects the windows, the server reads a window from its own off-screen
// image, so windows overlapping it stay out; without one, the server only
// has what is on screen in the window's area. Displays are the RandR
// monitors. Images share memory with the server and stay valid on their
// own; one instance serves one thread at a time, like its connection.
class X11ScreenCapture : public ScreenCapture {
 public:
  explicit X11ScreenCapture(Connection& connection) : connection_(connection), reader_(connection) {}

  std::vector<std::uint32_t> capturable_windows() override;
  PixelImage capture_window(std::uint32_t number) override;
  std::vector<DisplayInfo> displays() override;
  PixelImage capture_display(const DisplayInfo& display) override;

 private:
  Connection& connection_;
  PixelReader reader_;
};

}  // namespace velka::platform::x11
