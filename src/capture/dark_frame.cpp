#include "velka/capture/dark_frame.h"

#include <cstddef>
#include <cstdint>

namespace velka::capture {

bool is_dark_frame(const platform::PixelImage& image) {
  constexpr std::size_t kSampleStride = 97;
  constexpr std::uint8_t kDarkest = 7;
  const auto [red, green, blue] = platform::channel_offsets(image.layout);
  const std::size_t pixel_count = std::size_t{image.width} * image.height;
  std::size_t samples = 0;
  std::size_t dark = 0;
  // Sample indices count pixels in row-major order, whatever the row padding.
  for (std::size_t i = 0; i < pixel_count; i += kSampleStride) {
    const std::uint8_t* pixel = image.pixel(i % image.width, i / image.width);
    ++samples;
    if (pixel[red] <= kDarkest && pixel[green] <= kDarkest && pixel[blue] <= kDarkest) ++dark;
  }
  // dark / samples >= 0.995, kept in integers so 99.5 % exactly counts.
  return samples > 0 && dark * 1000 >= samples * 995;
}

}  // namespace velka::capture
