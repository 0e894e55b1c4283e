#pragma once

#include "velka/platform/window_server.h"
#include "velka/platform/x11/connection.h"

namespace velka::platform::x11 {

// The window list as an EWMH window manager publishes it. X11 has no
// sharing state, so it is always absent; sizes are in pixels, which are
// the logical points here. The owner is the window's _NET_WM_PID, else
// what the X-Resource extension tells about its client (see owner_of).
class EwmhWindowServer : public WindowServer {
 public:
  explicit EwmhWindowServer(Connection& connection) : connection_(connection) {}

  std::optional<std::vector<WindowInfo>> on_screen_windows() override;

 private:
  WindowInfo describe(Window window, const XWindowAttributes& attributes) const;
  WindowLevel level_of(Window window) const;
  std::optional<std::int32_t> owner_pid_of(Window window) const;
  std::optional<double> alpha_of(Window window) const;
  std::optional<std::string> title_of(Window window) const;

  Connection& connection_;
};

}  // namespace velka::platform::x11
