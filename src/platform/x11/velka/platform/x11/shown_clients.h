#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <vector>

#include "velka/platform/x11/connection.h"

namespace velka::platform::x11 {

struct ShownClient {
  Window window;
  XWindowAttributes attributes;
};

// The window manager's client windows that are shown now (mapped, on the
// current desktop, not minimised), front first. None when no window manager
// publishes its stacking list.
std::optional<std::vector<ShownClient>> shown_clients(Connection& connection);

}  // namespace velka::platform::x11
