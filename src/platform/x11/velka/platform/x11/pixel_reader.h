#pragma once

#include <X11/Xlib.h>

#include "velka/platform/rgba_image.h"
#include "velka/platform/x11/connection.h"

namespace velka::platform::x11 {

struct PixelArea {
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
};

// Reads an area of a window as RGBA, through shared memory when the server
// offers it (a screenful is too slow through the socket), else through the
// socket. Throws CaptureError naming `what` when neither works.
RgbaImage read_pixels(Connection& connection, Drawable drawable, const PixelArea& area, int depth, const Visual& visual,
                      const char* what);

}  // namespace velka::platform::x11
