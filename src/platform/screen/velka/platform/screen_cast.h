#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "velka/platform/pixel_image.h"
#include "velka/platform/screen_capture.h"

namespace velka::platform {

// The user declined or closed the desktop's sharing dialog, or the desktop
// refused the source a stored token names. what() is fit to show.
class ScreenCastRefused : public CaptureError {
 public:
  using CaptureError::CaptureError;
};

// The desktop has no screen-sharing portal. what() names what to install.
class ScreenCastMissing : public CaptureError {
 public:
  using CaptureError::CaptureError;
};

// Frames of the source the user shares, kept coming while this lives.
class ScreenCastStream {
 public:
  virtual ~ScreenCastStream() = default;
  // The newest frame received, without waiting; none before the first. The
  // image keeps the stream's buffer until it is dropped.
  virtual std::optional<PixelImage> newest_frame() = 0;
  // Waits up to `limit` for a first frame; none when none came.
  virtual std::optional<PixelImage> first_frame(std::chrono::milliseconds limit) = 0;
  // Why the sharing ended (stopped from the desktop, portal gone), fit to
  // show; none while frames may still come.
  virtual std::optional<std::string> ended() = 0;
};

struct ScreenCastGrant {
  std::unique_ptr<ScreenCastStream> stream;
  // What brings the same source back at a later start without asking.
  std::optional<std::string> restore_token;
};

// The desktop's screen-sharing portal.
class ScreenCastPortal {
 public:
  virtual ~ScreenCastPortal() = default;
  // Starts sharing: the source the token names, else the one the user picks
  // (a desktop may show its dialog). Throws ScreenCastRefused,
  // ScreenCastMissing, or CaptureError for any other failure.
  virtual ScreenCastGrant start(const std::optional<std::string>& restore_token) = 0;
};

}  // namespace velka::platform
