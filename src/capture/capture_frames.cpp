#include "velka/capture/capture_frames.h"

#include <unistd.h>

#include "velka/capture/capture_current.h"
#include "velka/platform/x11/connection.h"
#include "velka/platform/x11/ewmh_window_server.h"
#include "velka/platform/x11/x11_screen_capture.h"

namespace velka::capture {

nlohmann::json capture_frames() {
  // A connection of its own, so captures on other workers share nothing.
  auto connection = platform::x11::Connection::open();
  platform::x11::EwmhWindowServer windows(connection);
  platform::x11::X11ScreenCapture screen(connection);
  return capture_current(getpid(), windows, screen);
}

void register_capture_commands(CommandRegistry& registry) {
  registry.add(CommandDef{
      .name = "capture_frames",
      .shell_values = {},
      .args = {},
      .run = BlockingHandler([](const Json&, AppState&) { return capture_frames(); }),
  });
}

}  // namespace velka::capture
