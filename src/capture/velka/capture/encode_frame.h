#pragma once

#include "velka/capture/captured_frame.h"
#include "velka/platform/pixel_image.h"

namespace velka::capture {

// JPEG at quality 75 and full size, alpha dropped, in Base64, read straight
// from the image's layout. Throws
// std::runtime_error with the text to show when it cannot.
CapturedFrame encode_frame(const platform::PixelImage& image);

}  // namespace velka::capture
