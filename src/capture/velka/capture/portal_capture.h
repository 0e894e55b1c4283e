#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "velka/capture/captured_frame.h"
#include "velka/capture/restore_token_store.h"
#include "velka/platform/screen_cast.h"

namespace velka::capture {

// Capture through the desktop's screen-sharing portal: one sharing session,
// opened at the first capture and kept while the app runs; each capture
// encodes the newest frame it has sent. Safe to use from any thread.
class PortalCapture {
 public:
  PortalCapture(std::unique_ptr<platform::ScreenCastPortal> portal, std::unique_ptr<RestoreTokenStore> tokens);

  // One frame, as capture_current's. After the user declined, closed or
  // stopped the sharing, only a capture that `may_ask` starts it again (a
  // desktop may show its dialog); others fail with that refusal's text.
  // Throws platform::CaptureError (or std::runtime_error) with the text to
  // show.
  std::vector<CapturedFrame> capture(bool may_ask);

 private:
  platform::PixelImage newest_image(bool may_ask);
  void start(bool may_ask);

  std::mutex mutex_;
  std::unique_ptr<platform::ScreenCastPortal> portal_;
  std::unique_ptr<RestoreTokenStore> tokens_;
  std::unique_ptr<platform::ScreenCastStream> stream_;
  std::optional<std::string> refusal_;  // why the last sharing ended or was refused
};

}  // namespace velka::capture
