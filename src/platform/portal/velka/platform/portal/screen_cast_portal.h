#pragma once

#include "velka/platform/screen_cast.h"

namespace velka::platform::portal {

// The text of a failure for want of a portal: what to install.
inline constexpr const char* kNoPortalText =
    "screen capture on Wayland needs xdg-desktop-portal with a backend for this desktop "
    "(xdg-desktop-portal-gnome, xdg-desktop-portal-kde or xdg-desktop-portal-wlr) and PipeWire";

// org.freedesktop.portal.ScreenCast on the session bus, frames through
// libpipewire. Each start keeps its portal session open while the stream lives.
class DBusScreenCastPortal : public ScreenCastPortal {
 public:
  ScreenCastGrant start(const std::optional<std::string>& restore_token) override;
};

}  // namespace velka::platform::portal
