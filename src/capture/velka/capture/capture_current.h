#pragma once

#include <cstdint>
#include <vector>

#include "velka/capture/captured_frame.h"
#include "velka/platform/screen_capture.h"
#include "velka/platform/window_server.h"

namespace velka::capture {

// One frame of the window the user works in, or of the primary display
// when that window cannot be captured or shows nothing but black. Throws
// std::runtime_error with the text to show when neither works.
std::vector<CapturedFrame> capture_current(std::int32_t own_pid, platform::WindowServer& windows,
                                           platform::ScreenCapture& screen);

}  // namespace velka::capture
