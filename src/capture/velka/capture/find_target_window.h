#pragma once

#include <cstdint>
#include <optional>

#include "velka/platform/window_server.h"

namespace velka::capture {

// The main window of the frontmost other application: its frontmost titled
// window of at least 200 × 100 points, else its largest such window.
std::optional<std::uint32_t> find_target_window(std::int32_t own_pid, platform::WindowServer& windows);

}  // namespace velka::capture
