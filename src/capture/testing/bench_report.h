#pragma once

#include <functional>

#include "velka/capture/captured_frame.h"
#include "velka/platform/pixel_image.h"

namespace velka::testing {

// Times `capture` beside a plain JPEG encode (quality 75, tight RGBX rows)
// of `pixels`, alternating runs so a busy machine slows both alike, and
// prints the figures as "capture: TARGET ..." lines. `first_call_ms` is the
// time of a call made before (set-up included). Throws what `capture`
// throws.
void report_against_plain_encode(const char* target, const std::function<capture::CapturedFrame()>& capture,
                                 const platform::PixelImage& pixels, double first_call_ms);

// How long `work` took, in milliseconds.
double ms_of(const std::function<void()>& work);

}  // namespace velka::testing
