#pragma once

#include <X11/Xlib.h>

#include "velka/platform/pixel_image.h"

namespace velka::platform::x11 {

// The byte layout of a ZPixmap image of a TrueColor visual with 8 bits per
// channel in 32-bit pixels (depth 24, or 32 with alpha); throws CaptureError
// for any other format.
PixelLayout layout_of(const XImage& image, const Visual& visual);

}  // namespace velka::platform::x11
