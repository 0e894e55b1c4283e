#pragma once

#include "velka/capture/capture_frames.h"
#include "velka/platform/x11/desktop_pool.h"

namespace velka::capture {

// A capture of this X11 session on a desktop lent by `desktops`. Throws with
// the text to show when it fails, including in a session that is not X11.
std::vector<CapturedFrame> capture_on_x11(platform::x11::DesktopPool& desktops);

// The X11 back end: the working window's own pixels, read afresh each time
// on a desktop of the call's own. It never asks the user anything.
CaptureSource x11_capture_source();

// The desktop portal's ScreenCast back end: one sharing session for the
// app's lifetime, opened by the first capture; the user's choice is
// remembered in the app's configuration folder.
CaptureSource portal_capture_source();

}  // namespace velka::capture
