#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>

#include "velka/platform/pixel_image.h"
#include "velka/platform/x11/connection.h"

namespace velka::platform::x11 {

struct PixelArea {
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
};

class SharedSegment;

// Reads areas of drawables on one connection, in the server's own pixel
// layout: through shared memory when the server offers it (a screenful is
// too slow through the socket), else through the socket. One segment stays
// attached to the server between reads and is reused while no image read
// earlier still holds it, so a repeated read needs no set-up. Used by one
// thread at a time, like its connection.
class PixelReader {
 public:
  explicit PixelReader(Connection& connection);
  ~PixelReader();
  PixelReader(const PixelReader&) = delete;
  PixelReader& operator=(const PixelReader&) = delete;

  // The area's pixels, valid for as long as the image lives. Throws
  // CaptureError naming `what` when they cannot be read.
  PixelImage read(Drawable drawable, const PixelArea& area, int depth, const Visual& visual, const char* what);

 private:
  std::optional<PixelImage> read_shared(Drawable drawable, const PixelArea& area, int depth, const Visual& visual);
  std::shared_ptr<SharedSegment> attached_segment(std::size_t size);

  Connection& connection_;
  std::shared_ptr<SharedSegment> kept_;  // attached to the server until replaced
  bool server_attaches_ = true;
};

}  // namespace velka::platform::x11
