#pragma once

#include "velka/platform/pixel_image.h"

namespace velka::capture {

// Whether at least 99.5 % of the sampled pixels (every 97th, from the first)
// have red, green and blue at 7 or below; an image without pixels is not.
bool is_dark_frame(const platform::PixelImage& image);

}  // namespace velka::capture
