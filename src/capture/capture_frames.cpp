#include "velka/capture/capture_frames.h"

#include <unistd.h>

#include <memory>

#include "velka/capture/capture_current.h"

namespace velka::capture {

nlohmann::json capture_frames(platform::x11::DesktopPool& desktops) {
  // A desktop of its own for this call, so captures on other workers
  // share nothing; the window list is read afresh each time.
  auto desktop = desktops.take();
  nlohmann::json reply = nlohmann::json::array();
  for (CapturedFrame& frame : capture_current(getpid(), desktop->windows, desktop->screen)) {
    reply.push_back(std::move(frame));
  }
  return reply;
}

void register_capture_commands(CommandRegistry& registry) {
  // Jobs hold the handler, so the pool lives as long as the last capture.
  auto desktops = std::make_shared<platform::x11::DesktopPool>();
  registry.add(CommandDef{
      .name = "capture_frames",
      .shell_values = {},
      .args = {},
      .run = BlockingHandler([desktops](const Json&, AppState&) { return capture_frames(*desktops); }),
  });
}

}  // namespace velka::capture
