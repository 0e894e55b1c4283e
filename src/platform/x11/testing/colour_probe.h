#pragma once

#include <cstdint>
#include <cstdlib>

#include "velka/platform/rgba_image.h"

namespace velka::testing {

// 0xRRGGBB of one pixel.
inline std::uint32_t colour_at(const platform::RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const auto* p = &image.pixels[(std::size_t{y} * image.width + x) * platform::RgbaImage::kBytesPerPixel];
  return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

// Within `tolerance` on every channel, as a lossy encoding leaves colours.
inline bool near_colour(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(int((actual >> shift) & 0xff) - int((expected >> shift) & 0xff)) > tolerance) return false;
  }
  return true;
}

}  // namespace velka::testing
