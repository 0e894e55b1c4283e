/*
 * Reads the desktop session from the environment, then derives the window and capture backends
 * from that snapshot. Both choices depend only on the struct passed in, so they can be checked
 * without touching the environment.
 */
#include "velka/desktop_session.h"

#include <cstdlib>
#include <string_view>

namespace velka {
namespace {

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to an empty string counts as unset.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

}  // namespace

DesktopSession DesktopSession::from_environment() {
  return DesktopSession{
      .wayland = variable("WAYLAND_DISPLAY").has_value() || variable("XDG_SESSION_TYPE") == "wayland",
      .x_display = variable("DISPLAY").has_value(),
      .capture_override = variable("VELKA_CAPTURE_BACKEND"),
  };
}

WindowBackend window_backend(const DesktopSession& session) {
  if (!session.wayland) return WindowBackend::Default;
  return session.x_display ? WindowBackend::XWayland : WindowBackend::NativeWayland;
}

CaptureBackend capture_backend(const DesktopSession& session) {
  // Any other override value is ignored, and the session type decides.
  if (session.capture_override == "x11") return CaptureBackend::X11;
  if (session.capture_override == "portal") return CaptureBackend::Portal;
  return session.wayland ? CaptureBackend::Portal : CaptureBackend::X11;
}

}  // namespace velka
