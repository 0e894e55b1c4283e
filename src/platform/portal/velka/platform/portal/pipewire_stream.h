#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "velka/platform/pixel_image.h"

namespace velka::platform::portal {

// Video frames of one PipeWire node, read on a thread of its own. The newest
// frame's buffer is held (not copied) until a newer one comes and no image
// handed out still uses it. Safe to use from any thread.
class PipeWireStream {
 public:
  // Connects through `remote_fd` (taken over) to `node`. Throws
  // CaptureError when PipeWire cannot be reached.
  static std::shared_ptr<PipeWireStream> connect(int remote_fd, std::uint32_t node);

  virtual ~PipeWireStream() = default;
  // The newest frame, none before the first; never waits.
  virtual std::optional<PixelImage> newest_frame() = 0;
  // Waits up to `limit` for the first frame.
  virtual std::optional<PixelImage> first_frame(std::chrono::milliseconds limit) = 0;
  // Why frames stopped for good (the source went away); none while they may come.
  virtual std::optional<std::string> ended() = 0;
};

}  // namespace velka::platform::portal
