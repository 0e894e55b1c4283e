#pragma once

#include <nlohmann/json.hpp>

#include "velka/command_registry.h"
#include "velka/platform/x11/desktop_pool.h"

namespace velka::capture {

// The reply of `capture_frames`: a capture of this X11 session as a JSON
// array of frames, on a desktop lent by `desktops`. Throws with the text to
// show when it fails, including in a session that is not X11.
nlohmann::json capture_frames(platform::x11::DesktopPool& desktops);

// Registers `capture_frames`, run on a worker of the blocking pool.
void register_capture_commands(CommandRegistry& registry);

}  // namespace velka::capture
