#pragma once

#include "velka/capture/captured_frame.h"
#include "velka/platform/rgba_image.h"

namespace velka::capture {

// JPEG at quality 75 and full size, alpha dropped, in Base64. Throws
// std::runtime_error with the text to show when it cannot.
CapturedFrame encode_frame(const platform::RgbaImage& image);

}  // namespace velka::capture
