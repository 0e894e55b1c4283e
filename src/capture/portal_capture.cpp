#include "velka/capture/portal_capture.h"

#include <chrono>
#include <stdexcept>

#include "velka/capture/encode_frame.h"
#include "velka/log.h"

namespace velka::capture {
namespace {

using platform::CaptureError;

// A new stream sends its first frame within a few hundred milliseconds
// when the screen changes; a still screen may send none for longer.
constexpr std::chrono::milliseconds kFirstFrameLimit{3000};

}  // namespace

PortalCapture::PortalCapture(std::unique_ptr<platform::ScreenCastPortal> portal,
                             std::unique_ptr<RestoreTokenStore> tokens)
    : portal_(std::move(portal)), tokens_(std::move(tokens)) {}

std::vector<CapturedFrame> PortalCapture::capture(bool may_ask) {
  // Encoded outside the lock; the image holds its buffer meanwhile.
  const platform::PixelImage image = newest_image(may_ask);
  return {encode_frame(image)};
}

platform::PixelImage PortalCapture::newest_image(bool may_ask) {
  // A capture that may not ask never waits behind one that is showing the
  // desktop's dialog.
  std::unique_lock lock(mutex_, std::defer_lock);
  if (may_ask) {
    lock.lock();
  } else if (!lock.try_lock()) {
    throw CaptureError("screen sharing is still starting");
  }
  if (!stream_) start(may_ask);
  if (!stream_->ended()) {
    if (auto image = stream_->newest_frame()) return *image;
    if (auto image = stream_->first_frame(kFirstFrameLimit)) return *image;
  }
  if (auto reason = stream_->ended()) {
    // The user stopped it (or the portal went away): this capture fails,
    // and only one that may ask starts sharing again.
    stream_.reset();
    refusal_ = reason;
    throw CaptureError(*reason);
  }
  throw CaptureError("the screen share has sent no picture yet");
}

void PortalCapture::start(bool may_ask) {
  if (refusal_ && !may_ask) throw CaptureError(*refusal_ + "; the next message you send asks again");
  const auto token = tokens_->load();
  platform::ScreenCastGrant grant;
  try {
    grant = portal_->start(token);
  } catch (const platform::ScreenCastMissing&) {
    throw;
  } catch (const CaptureError& error) {
    // A token the desktop would not honour is not offered again: the next
    // capture that may ask lets the user pick afresh.
    if (token) tokens_->clear();
    refusal_ = error.what();
    throw;
  }
  stream_ = std::move(grant.stream);
  refusal_.reset();
  if (grant.restore_token && grant.restore_token != token) {
    try {
      tokens_->save(*grant.restore_token);
    } catch (const std::runtime_error& error) {
      // Sharing works; only the next start will ask again.
      log_line(std::string("[capture] ") + error.what());
    }
  }
}

}  // namespace velka::capture
