#pragma once

#include <optional>
#include <string>

namespace velka {

// What the environment tells of the desktop session the app runs in.
struct DesktopSession {
  bool wayland = false;    // WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland
  bool x_display = false;  // DISPLAY set (on Wayland: XWayland is there)
  // VELKA_CAPTURE_BACKEND, which forces a capture path when set.
  std::optional<std::string> capture_override;

  // Reads the process environment. Never throws.
  static DesktopSession from_environment();
};

// How the app's windows reach the display server.
enum class WindowBackend {
  Default,        // an X11 session: the toolkit's own choice
  XWayland,       // a Wayland session with XWayland: keep-above and stick work there
  NativeWayland,  // a Wayland session without XWayland: the panel cannot stay on top
};
WindowBackend window_backend(const DesktopSession& session);

enum class CaptureBackend { X11, Portal };

// "x11" or "portal" in the override wins; else the portal on Wayland
// sessions and X11 elsewhere.
CaptureBackend capture_backend(const DesktopSession& session);

}  // namespace velka
