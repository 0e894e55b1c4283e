#pragma once

#include <nlohmann/json.hpp>

#include "velka/command_registry.h"
#include "velka/platform/x11/desktop_pool.h"

namespace velka::capture {

// The reply of `capture_frames`: a capture of this X11 session as a JSON
// array of frames, on a desktop lent by `desktops`. Throws with the text to
// show when it fails, including in a session that is not X11.
nlohmann::json capture_frames(platform::x11::DesktopPool& desktops);

// The optional `mayAsk` argument of `capture_frames`: whether this capture
// may start the portal's sharing again after the user declined or stopped
// it; true when left out. Throws CommandFailure when it is not a boolean.
bool may_ask(const Json& args);

// Registers `capture_frames`, run on a worker of the blocking pool: through
// the desktop portal on Wayland sessions (or VELKA_CAPTURE_BACKEND=portal),
// else on X11.
void register_capture_commands(CommandRegistry& registry);

}  // namespace velka::capture
