#pragma once

#include <X11/Xlib.h>

#include "velka/platform/rgba_image.h"

namespace velka::platform::x11 {

// Converts a ZPixmap image of a TrueColor visual with 8 bits per channel
// (depth 24, or 32 with alpha) to RGBA; throws CaptureError for other
// formats.
RgbaImage rgba_from(const XImage& image, const Visual& visual);

}  // namespace velka::platform::x11
