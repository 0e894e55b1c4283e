#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "velka/platform/x11/connection.h"

namespace velka::testing {

struct TestWindowLook {
  std::optional<std::string> title{};  // _NET_WM_NAME and WM_NAME; none leaves the window untitled
  std::uint32_t colour = 0x808080;     // 0xRRGGBB background
  bool pattern = false;                // a busy texture instead of the plain colour
  int x = 0;                           // requested position of the frame
  int y = 0;
  unsigned width = 400;
  unsigned height = 300;
  std::optional<std::string> type{};  // e.g. "_NET_WM_WINDOW_TYPE_DOCK"
  bool above = false;                 // _NET_WM_STATE_ABOVE
  bool undecorated = false;           // no frame, so a screen-sized window fits the screen
  std::optional<double> opacity{};    // _NET_WM_WINDOW_OPACITY, 0..1
  bool declare_pid = true;            // _NET_WM_PID, which many programs never set
};

// A window of this process on its own connection, drawn by the X server
// from its background alone, so it needs no event loop. The constructor
// returns once the window manager lists it as shown.
class TestWindow {
 public:
  explicit TestWindow(const TestWindowLook& look);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  Window id() const { return window_; }
  // Where the client area lies on the screen, after the manager framed it.
  std::pair<int, int> screen_origin();

 private:
  void set_properties(const TestWindowLook& look);
  void wait_until_shown();
  // Still a child of the root: no window manager has framed it.
  bool unmanaged();

  platform::x11::Connection connection_;
  Window window_ = None;
};

}  // namespace velka::testing
