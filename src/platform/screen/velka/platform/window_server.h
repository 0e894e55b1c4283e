#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velka::platform {

// Where the window manager stacks a window; only Normal windows are what
// the user works in.
enum class WindowLevel { Desktop, KeptBelow, Normal, KeptAbove, Dock, Popup };

struct WindowSize {
  double width = 0;   // logical points
  double height = 0;  // logical points
};

// One on-screen window as the window server describes it. A field the
// server could not tell is absent.
struct WindowInfo {
  std::optional<WindowLevel> level;
  // The process that made the window. Where no process can be told, a
  // negative number standing for the server connection that made it, so
  // windows still group by owner and never match a process id.
  std::optional<std::int32_t> owner_pid;
  // Whether the window lets others read its pixels; 0 forbids it.
  std::optional<std::int32_t> sharing_state;
  // 0 (transparent) to 1 (opaque).
  std::optional<double> alpha;
  std::optional<WindowSize> size;
  std::optional<std::uint32_t> number;
  std::optional<std::string> title;
};

class WindowServer {
 public:
  virtual ~WindowServer() = default;
  // The on-screen windows, front first; none when the list is unavailable.
  virtual std::optional<std::vector<WindowInfo>> on_screen_windows() = 0;
};

}  // namespace velka::platform
