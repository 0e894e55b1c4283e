#include "velka/capture/dark_frame.h"

#include <cstddef>
#include <cstdint>

namespace velka::capture {

bool is_dark_frame(const platform::RgbaImage& image) {
  constexpr std::size_t kSampleStride = 97;
  constexpr std::uint8_t kDarkest = 7;
  const std::size_t pixel_count = std::size_t{image.width} * image.height;
  std::size_t samples = 0;
  std::size_t dark = 0;
  for (std::size_t i = 0; i < pixel_count; i += kSampleStride) {
    const std::uint8_t* pixel = &image.pixels[i * platform::RgbaImage::kBytesPerPixel];
    ++samples;
    if (pixel[0] <= kDarkest && pixel[1] <= kDarkest && pixel[2] <= kDarkest) ++dark;
  }
  // dark / samples >= 0.995, kept in integers so 99.5 % exactly counts.
  return samples > 0 && dark * 1000 >= samples * 995;
}

}  // namespace velka::capture
