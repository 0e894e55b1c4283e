#include "velka/capture/capture_sources.h"

#include <glib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "velka/build_config.h"
#include "velka/capture/capture_current.h"
#include "velka/capture/portal_capture.h"
#include "velka/platform/portal/screen_cast_portal.h"

namespace velka::capture {
namespace {

std::filesystem::path restore_token_path() {
  return std::filesystem::path(g_get_user_config_dir()) / std::string(build::app_id) / "screen-cast-token";
}

}  // namespace

std::vector<CapturedFrame> capture_on_x11(platform::x11::DesktopPool& desktops) {
  // A desktop of its own for this call, so captures on other workers
  // share nothing; the window list is read afresh each time.
  auto desktop = desktops.take();
  return capture_current(getpid(), desktop->windows, desktop->screen);
}

CaptureSource x11_capture_source() {
  auto desktops = std::make_shared<platform::x11::DesktopPool>();
  return [desktops](bool) { return capture_on_x11(*desktops); };
}

CaptureSource portal_capture_source() {
  auto portal = std::make_shared<PortalCapture>(std::make_unique<platform::portal::DBusScreenCastPortal>(),
                                                std::make_unique<RestoreTokenFile>(restore_token_path()));
  return [portal](bool may_ask) { return portal->capture(may_ask); };
}

}  // namespace velka::capture
