#pragma once

#include <string>
#include <vector>

#include "velka/capture/captured_frame.h"
#include "velka/platform/pixel_image.h"

namespace velka::testing {

// The JPEG bytes of a frame, from its Base64 text.
std::vector<unsigned char> jpeg_bytes(const capture::CapturedFrame& frame);

// The frame's JPEG decoded to RGBX; throws when it is not a JPEG.
platform::PixelImage decode_frame(const capture::CapturedFrame& frame);

}  // namespace velka::testing
