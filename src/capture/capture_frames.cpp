#include "velka/capture/capture_frames.h"

#include <glib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "velka/build_config.h"
#include "velka/capture/capture_current.h"
#include "velka/capture/portal_capture.h"
#include "velka/desktop_session.h"
#include "velka/platform/portal/screen_cast_portal.h"

namespace velka::capture {
namespace {

nlohmann::json to_reply(std::vector<CapturedFrame> frames) {
  nlohmann::json reply = nlohmann::json::array();
  for (CapturedFrame& frame : frames) reply.push_back(std::move(frame));
  return reply;
}

std::filesystem::path restore_token_path() {
  return std::filesystem::path(g_get_user_config_dir()) / std::string(build::app_id) / "screen-cast-token";
}

}  // namespace

nlohmann::json capture_frames(platform::x11::DesktopPool& desktops) {
  // A desktop of its own for this call, so captures on other workers
  // share nothing; the window list is read afresh each time.
  auto desktop = desktops.take();
  return to_reply(capture_current(getpid(), desktop->windows, desktop->screen));
}

bool may_ask(const Json& args) {
  if (!args.is_object()) return true;
  const auto it = args.find("mayAsk");
  if (it == args.end() || it->is_null()) return true;
  if (!it->is_boolean()) throw CommandFailure("command capture_frames: `mayAsk` must be a boolean");
  return it->get<bool>();
}

void register_capture_commands(CommandRegistry& registry) {
  BlockingHandler run;
  if (capture_backend(DesktopSession::from_environment()) == CaptureBackend::Portal) {
    // One sharing session for the app's lifetime, opened by the first capture.
    auto portal = std::make_shared<PortalCapture>(std::make_unique<platform::portal::DBusScreenCastPortal>(),
                                                  std::make_unique<RestoreTokenFile>(restore_token_path()));
    run = [portal](const Json& args, AppState&) { return to_reply(portal->capture(may_ask(args))); };
  } else {
    // Jobs hold the handler, so the pool lives as long as the last capture.
    auto desktops = std::make_shared<platform::x11::DesktopPool>();
    run = [desktops](const Json& args, AppState&) {
      may_ask(args);  // checked alike on both paths; X11 never asks
      return capture_frames(*desktops);
    };
  }
  registry.add(CommandDef{.name = "capture_frames", .shell_values = {}, .args = {}, .run = std::move(run)});
}

}  // namespace velka::capture
